package net.voxelmoor.world.level.block;
import net.voxelmoor.world.level.block.state.*;
public class Block extends BlockBehaviour {
  public Block(BlockBehaviour.Properties p) {}
  protected void createBlockStateDefinition(StateDefinition.Builder builder) {}
}
