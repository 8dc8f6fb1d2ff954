#ifndef MODELS_ALEATORIO_H
#define MODELS_ALEATORIO_H

#include <atomic>

#include "core/base.h"

// A bounded pseudo-random float on port 1 every period, from the lagged sequence
// x(n) = (x(n-1) + x(n-4)) mod modulo scaled between inferior and superior. The
// queue holds the last four integers, newest first; a stop keeps it, so a new
// start continues the sequence.
//
// The screen edits a pending copy of the bounds: it writes the pending fields
// only while cambio_pendiente is clear and then raises it; the device thread
// copies them at its next period and clears it. Neither side touches the pending
// fields while the other may, so no lock is taken.
class Aleatorio : public Dinamico<unsigned int> {
 public:
  Aleatorio(unsigned muestreo, int id, unsigned semilla1, unsigned semilla2, unsigned semilla3, unsigned semilla4,
            unsigned modulo, float limite1, float limite2);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Aleatorio() override {}

  void configura(unsigned semilla1, unsigned semilla2, unsigned semilla3, unsigned semilla4, unsigned modulo,
                 float limite1, float limite2);

 protected:
  unsigned modulo = 0;
  float superior = 0.0f;
  float inferior = 0.0f;
  float rango = 0.0f;
  std::atomic<bool> cambio_pendiente{false};
  float superior_pendiente = 0.0f;
  float inferior_pendiente = 0.0f;
  float rango_pendiente = 0.0f;
  float dato_salida = 0.0f;

 private:
  void adopta_cambio();
  bool modifica_inferior();
  bool modifica_superior();
};

#endif
