#ifndef MODELS_CONSTANTE_H
#define MODELS_CONSTANTE_H

#include <atomic>

#include "core/base.h"

// A bounded constant offered on port 1 every period; its screen changes it at once.
class Constante : public Conectable {
 public:
  Constante(unsigned muestreo, int id, float valor, float limite1, float limite2);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  ~Constante() override {}

  int configura(float valor, float limite1, float limite2);

 private:
  bool modifica_valor();

  float dato_salida = 0.0f;
  std::atomic<float> valor{0.0f};
  float valor_max = 0.0f;
  float valor_min = 0.0f;
};

#endif
