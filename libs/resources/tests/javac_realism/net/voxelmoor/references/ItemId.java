package net.voxelmoor.references;
public final class ItemId { public static ItemId create(String name) { return new ItemId(); } }
