#ifndef MODELS_DEPOSITO_H
#define MODELS_DEPOSITO_H

#include <cstddef>

// The tank's 16-byte record; reserved word and padding go out as zeros.
struct plantilla_datos_deposito {
  float altura = 0.0f;
  float caudal_salida = 0.0f;
  unsigned char reservado[4] = {0, 0, 0, 0};
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_deposito) == 16, "tank record is 16 bytes");
static_assert(offsetof(plantilla_datos_deposito, alarma) == 12, "alarm byte at 12");

#endif
