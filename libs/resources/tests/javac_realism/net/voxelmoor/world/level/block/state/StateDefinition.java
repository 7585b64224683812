package net.voxelmoor.world.level.block.state;
public class StateDefinition { public static class Builder {} }
