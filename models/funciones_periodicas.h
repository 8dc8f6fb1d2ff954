#ifndef MODELS_FUNCIONES_PERIODICAS_H
#define MODELS_FUNCIONES_PERIODICAS_H

#include <atomic>
#include <cstdint>

#include "core/base.h"

// Waveform of a Periodica; any other value gives the triangle.
enum tipo_funcion : std::int32_t { TRIANGULAR = 0, CUADRADA = 1, CUADRADA_INVERSA = 2 };

// One sample per period of a triangle, square or inverted square wave on port 1:
// an ascending phase of cuenta_ascendente samples, then a descending one. The
// screen edits a pending copy that the device adopts at its next period.
class Periodica : public Conectable {
 public:
  Periodica(unsigned muestreo, int id, tipo_funcion funcion, unsigned cuenta_ascendente,
            unsigned cuenta_descendente, float valor1, float valor2);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Periodica() override {}

  int configura(tipo_funcion funcion, unsigned cuenta_ascendente, unsigned cuenta_descendente, float valor1,
                float valor2);

 protected:
  // A device refused by its constructor keeps these settings: a flat wave at 0 with
  // counts of 1, so nothing ever divides by a zero count.
  float dato_salida = 0.0f;
  unsigned cuenta_ascendente = 1;
  unsigned cuenta_descendente = 1;
  float valor_superior = 0.0f;
  float valor_inferior = 0.0f;
  std::atomic<bool> cambio_pendiente{false};
  unsigned cuenta_ascendente_pendiente = 1;
  unsigned cuenta_descendente_pendiente = 1;
  float valor_superior_pendiente = 0.0f;
  float valor_inferior_pendiente = 0.0f;
  float paso_ascendente = 0.0f;
  float paso_descendente = 0.0f;
  unsigned contador_ascendente = 0;
  unsigned contador_descendente = 0;
  bool ascendiendo = true;
  tipo_funcion funcion = TRIANGULAR;
  tipo_funcion funcion_pendiente = TRIANGULAR;

 private:
  void adopta_cambio();
  void escribe_muestra();
  void muestra_ajustes();
  bool modifica(unsigned opcion);
  bool modifica_funcion();
  bool modifica_cuenta(const char* indicador, unsigned& pendiente);
  bool modifica_valor_superior();
  bool modifica_valor_inferior();
};

#endif
