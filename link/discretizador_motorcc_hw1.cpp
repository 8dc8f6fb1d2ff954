/*
 * Plays the motor at the plant end of a bus by putting a constant reading in the outgoing payload
 * before each exchange; the voltage received does not affect it.
 */
#include "link/discretizador_motorcc_hw1.h"

#include <cstddef>
#include <cstring>

#include "models/motorcc.h"

void escribe_lectura_motorcc(unsigned char* lectura, float velocidad) {
  // Copied bytewise, since a byte buffer promises no alignment for a float.
  std::memcpy(lectura + offsetof(plantilla_datos_motorcc, velocidad), &velocidad, sizeof velocidad);
  lectura[offsetof(plantilla_datos_motorcc, alarma)] = 0;
}

Discretizador_motorcc_HW1::Discretizador_motorcc_HW1(unsigned muestreo, int id, unsigned cola, Bus* bus_enlace)
    : Discretizador_HW1(muestreo, id, 3, 4, 16, cola, bus_enlace) {}

int Discretizador_motorcc_HW1::asociar() {
  const int r = Discretizador_HW1::asociar();
  // 1 is success for a preset shape; otherwise both pointers stay null and no reading is written.
  if (r == 1) {
    voltaje = datos_recepcion;
    lectura = datos_envio;
  }
  return r;
}

void Discretizador_motorcc_HW1::hardware() {
  if (voltaje != nullptr && lectura != nullptr) escribe_lectura_motorcc(lectura, -234.375f);
}

int Discretizador_motorcc_HW1::actualiza() {
  Discretizador_motorcc_HW1::hardware();
  return Discretizador_HW1::actualiza();
}

void Discretizador_motorcc_HW1::rutina() {
  while (obtiene_ejecucion()) Discretizador_motorcc_HW1::actualiza();
}
