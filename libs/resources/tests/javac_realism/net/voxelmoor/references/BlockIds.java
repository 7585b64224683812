package net.voxelmoor.references;
import net.voxelmoor.resources.ResourceKey;
public final class BlockIds {
  public static final ResourceKey DIRT = create("dirt");
  private static ResourceKey create(String name) { return new ResourceKey(); }
}
