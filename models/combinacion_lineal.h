#ifndef MODELS_COMBINACION_LINEAL_H
#define MODELS_COMBINACION_LINEAL_H

#include <atomic>

#include "core/base.h"

// Offers a·x + b·y on port 3 of the floats received on ports 1 and 2; its screen
// changes a and b at once.
class Combinacion : public Conectable {
 public:
  Combinacion(unsigned muestreo, int id, float a, float b);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  ~Combinacion() override {}

  int configura(float a, float b);

 private:
  // Inputs start at 0: the first output is computed before anything arrives.
  float x = 0.0f;
  float y = 0.0f;
  float dato_salida = 0.0f;
  std::atomic<float> a{0.0f};
  std::atomic<float> b{0.0f};
};

#endif
