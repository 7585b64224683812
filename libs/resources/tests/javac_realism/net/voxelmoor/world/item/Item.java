package net.voxelmoor.world.item;
public class Item {
  public static class Properties {
    public Properties rarity(Rarity r) { return this; }
    public Properties fireResistant() { return this; }
  }
}
