#ifndef MODELS_MOTORCC_H
#define MODELS_MOTORCC_H

#include <cstddef>

// The motor's 16-byte record; it crosses the message queue byte for byte, so the
// padding is a named, zeroed field.
struct plantilla_datos_motorcc {
  float velocidad = 0.0f;
  float angulo = 0.0f;
  float corriente = 0.0f;
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_motorcc) == 16, "motor record is 16 bytes");
static_assert(offsetof(plantilla_datos_motorcc, alarma) == 12, "alarm byte at 12");

#endif
