package net.voxelmoor.references;
public final class BlockItemIds {
  public static final BlockItemId AIR = BlockItemId.create("air");
  public static final BlockItemId STONE = BlockItemId.create("stone");
  public static final BlockItemId OAK_LEAVES = BlockItemId.create("oak_leaves");
}
