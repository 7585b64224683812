package net.voxelmoor.world.level.block.state;
public class BlockBehaviour { public static class Properties { public static Properties of() { return new Properties(); } } }
