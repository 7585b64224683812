// Every statement of the subset: declarations, assignments, branches, loops, return and discard.

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let limit: u32 = 4u;
  const half: f32 = 0.5;
  var total: f32;
  var count = 0u;
  var colour: vec4<f32> = vec4<f32>(0.0);
  for (var i: u32 = 0u; i < limit; i++) {
    total += f32(i) * half;
    count = count + 1u;
  }
  for (var j: i32 = 3; j > 0; j -= 1) {
    colour.x -= 0.125;
  }
  {
    let shadowed: f32 = total;
    total = shadowed * 2.0;
  }
  if position.x < 1.0 {
    discard;
  } else if position.x < 2.0 {
    colour.g = 1.0;
  } else {
    colour *= 2.0;
    colour /= 4.0;
  }
  var k: i32 = 10;
  k--;
  colour[3] = f32(k) + f32(count);
  return colour + vec4<f32>(total);
}
