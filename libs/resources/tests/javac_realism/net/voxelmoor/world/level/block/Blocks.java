package net.voxelmoor.world.level.block;
import java.util.function.Function;
import net.voxelmoor.references.*;
import net.voxelmoor.resources.ResourceKey;
import net.voxelmoor.world.level.block.state.BlockBehaviour;
public class Blocks {
  public static final Block STONE = register(BlockItemIds.STONE, Block::new, BlockBehaviour.Properties.of());
  public static final Block DIRT = register(BlockIds.DIRT, Block::new, BlockBehaviour.Properties.of());
  public static final Block OAK_LEAVES =
      register(BlockItemIds.OAK_LEAVES, p -> new LeavesBlock(3, p), BlockBehaviour.Properties.of());
  private static Block register(BlockItemId id, Function<BlockBehaviour.Properties, Block> f,
                                BlockBehaviour.Properties p) { return f.apply(p); }
  private static Block register(ResourceKey id, Function<BlockBehaviour.Properties, Block> f,
                                BlockBehaviour.Properties p) { return f.apply(p); }
}
