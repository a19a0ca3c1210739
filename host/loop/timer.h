// A timer of the main loop; the class is one of the host interfaces (etimer.h).
#ifndef QUENLORA_LOOP_TIMER_H
#define QUENLORA_LOOP_TIMER_H

#include "etimer.h"
#include "mainloop.h"

static_assert(std::is_same_v<eMainloop::Clock, std::chrono::steady_clock>,
              "timers keep their deadlines on the loop's clock");

#endif
