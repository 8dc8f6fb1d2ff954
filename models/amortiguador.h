#ifndef MODELS_AMORTIGUADOR_H
#define MODELS_AMORTIGUADOR_H

#include <cstddef>

// The suspension's 12-byte record; padding goes out as zeros.
struct plantilla_datos_amortiguador {
  float posicion_chasis = 0.0f;
  float posicion_rueda = 0.0f;
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_amortiguador) == 12, "suspension record is 12 bytes");
static_assert(offsetof(plantilla_datos_amortiguador, alarma) == 8, "alarm byte at 8");

#endif
