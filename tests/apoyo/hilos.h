#ifndef APOYO_HILOS_H
#define APOYO_HILOS_H

#include <chrono>
#include <functional>
#include <thread>

#include "core/base.h"

// Polls a condition with a generous bound; the interval is only there to give way
// (a longer one for a condition that redraws a screen).
inline bool espera(const std::function<bool()>& condicion,
                   std::chrono::milliseconds intervalo = std::chrono::milliseconds(1),
                   std::chrono::seconds limite = std::chrono::seconds(30)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!condicion()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(intervalo);
  }
  return true;
}

// Stops a device if it runs and joins its thread.
inline void detiene(Dispositivo& d) {
  int error = -1;
  std::thread& hilo = d.acaba(error);
  if (error == 0) hilo.join();
}

#endif
