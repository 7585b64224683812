// Statements: how much of the fog colour covers a fragment `in.fog_distance` away, into `amount`.

var amount: f32 = 0.0;
if fog.range.z > 0.5 && in.fog_distance > fog.range.x {
  if in.fog_distance >= fog.range.y {
    amount = 1.0;
  } else {
    amount = (in.fog_distance - fog.range.x) / (fog.range.y - fog.range.x);
  }
}
