#include "console/lectura.h"

unsigned lee_opcion_menu(const char* indicador, unsigned maximo) {
  for (;;) {
    std::cout << indicador;
    unsigned respuesta = 0;
    const resultado_lectura r = lee_numero(respuesta);
    if (r == resultado_lectura::fin) return 0;
    if (r == resultado_lectura::leido && respuesta <= maximo) return respuesta;
  }
}

unsigned lee_opcion_pantalla() {
  unsigned opcion = 0;
  if (lee_numero(opcion) != resultado_lectura::leido) return 0;
  return opcion;
}
