package net.voxelmoor.world.item;
public enum Rarity { COMMON, UNCOMMON, RARE, EPIC }
