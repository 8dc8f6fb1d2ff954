#ifndef CONSOLE_SENALES_H
#define CONSOLE_SENALES_H

#include <signal.h>

#include <iterator>

#include "core/base.h"

// While one lives, Ctrl-C (SIGINT), kill (SIGTERM) and a closed terminal (SIGHUP) end the
// program as the answer 0 does: the first of them points standard input at an empty source,
// so every screen and prompt reads the end of input and the console leaves through its own
// shut-down. A second one ends the program at once. A signal that the program was started
// ignoring stays ignored.
class Salida_por_senal {
 public:
  Salida_por_senal();
  ~Salida_por_senal();
  Salida_por_senal(const Salida_por_senal&) = delete;
  Salida_por_senal& operator=(const Salida_por_senal&) = delete;

 private:
  struct sigaction anteriores[std::size(senales_de_salida)];
};

// True once one of those signals came: no answer read from then on is applied.
bool salida_pedida();

#endif
