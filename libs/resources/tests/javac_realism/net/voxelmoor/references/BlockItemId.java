package net.voxelmoor.references;
public final class BlockItemId { public static BlockItemId create(String name) { return new BlockItemId(); } }
