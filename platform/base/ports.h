#pragma once
// The system's well-known port numbers (80, 81, 912, 913, 914), shifted by the environment
// variable KOVA_PORT_OFFSET so several copies (or a whole-program test) can run on one
// machine. Servers and clients use the same function, so both sides agree.
namespace plat {

// `wellKnown` plus KOVA_PORT_OFFSET. An offset that is not a whole number, or that would
// take the port out of 1..65535, is ignored and `wellKnown` returned.
int PortNumber(int wellKnown);

}  // namespace plat
