package net.voxelmoor.references;
public final class ItemIds {
  public static final ItemId STICK = ItemId.create("stick");
  public static final ItemId ZOMBIE_SPAWN_EGG = createSpawnEgg();
  private static ItemId createSpawnEgg() { return new ItemId(); }
}
