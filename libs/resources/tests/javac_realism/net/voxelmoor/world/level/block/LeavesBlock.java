package net.voxelmoor.world.level.block;
public class LeavesBlock extends Block {
  public LeavesBlock(int distance, net.voxelmoor.world.level.block.state.BlockBehaviour.Properties p) { super(p); }
}
