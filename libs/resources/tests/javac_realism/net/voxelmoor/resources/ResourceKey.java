package net.voxelmoor.resources;
public final class ResourceKey {}
