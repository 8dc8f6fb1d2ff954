/*
 * Turns console answers into option numbers: one reader maps negative input to the largest
 * unsigned value, and two wrappers decide whether a bad answer means asking again or leaving.
 */
#include "console/lectura.h"

resultado_lectura lee_opcion(unsigned& opcion) {
  std::cout.flush();
  // Blanks go first so that peek sees the sign itself: " -4294967295" would convert to 1 and is
  // returned as 4294967295.
  std::cin >> std::ws;
  const bool negativo = std::cin.peek() == '-';
  const resultado_lectura r = lee_numero(opcion);
  // The stream stores the largest value for a magnitude beyond 32 bits; "-0" is 0.
  const bool es_numero = r == resultado_lectura::leido ||
                         (r == resultado_lectura::ilegible && opcion == std::numeric_limits<unsigned>::max());
  if (negativo && es_numero && opcion != 0) {
    opcion = std::numeric_limits<unsigned>::max();
    return resultado_lectura::leido;
  }
  return r;
}

unsigned lee_opcion_menu(const char* indicador, unsigned maximo) {
  for (;;) {
    std::cout << indicador;
    unsigned respuesta = 0;
    const resultado_lectura r = lee_opcion(respuesta);
    if (r == resultado_lectura::fin) return 0;
    if (r == resultado_lectura::leido && respuesta <= maximo) return respuesta;
  }
}

unsigned lee_opcion_pantalla() {
  unsigned opcion = 0;
  if (lee_opcion(opcion) != resultado_lectura::leido) return 0;
  return opcion;
}
