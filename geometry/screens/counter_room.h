#pragma once
class Counter;

namespace Geometry {

// A counter with a name keeps the name above its value and buttons: laid over them, the name
// would take the presses meant for the value's top. The name may use the counter's whole width
// (a language's longer words).
void RoomForName(Counter* counter);

}  // namespace Geometry
