package net.voxelmoor.world.item;
import net.voxelmoor.references.*;
public class Items {
  public static final Item AIR = registerBlock(BlockItemIds.AIR, new Item.Properties());
  public static final Item STONE = registerBlock(BlockItemIds.STONE, new Item.Properties());
  public static final Item STICK = registerItem(ItemIds.STICK, new Item.Properties().rarity(Rarity.RARE).fireResistant());
  public static final Item ZOMBIE_SPAWN_EGG = registerSpawnEgg(ItemIds.ZOMBIE_SPAWN_EGG, new Item.Properties());
  private static Item registerBlock(BlockItemId id, Item.Properties p) { return new Item(); }
  private static Item registerItem(ItemId id, Item.Properties p) { return new Item(); }
  private static Item registerSpawnEgg(ItemId id, Item.Properties p) { return new Item(); }
}
