/*
 * Plays the motor for a controller in the same process, refreshing a constant reading before each
 * port exchange.
 */
#include "link/discretizador_motorcc_hw2.h"

#include "link/discretizador_motorcc_hw1.h"

Discretizador_motorcc_HW2::Discretizador_motorcc_HW2(unsigned muestreo, int id)
    : Discretizador_HW2(muestreo, id, 3, 4, 16) {}

int Discretizador_motorcc_HW2::asociar(Conector* conector) {
  const int r = Discretizador_HW2::asociar(conector);
  // Roles are swapped from the bus variant: the reading goes in the region the port delivers, the
  // voltage comes from the one it fills.
  if (r == 0) {
    voltaje = datos_envio;
    lectura = datos_recepcion;
  }
  return r;
}

void Discretizador_motorcc_HW2::hardware() {
  if (voltaje != nullptr && lectura != nullptr) escribe_lectura_motorcc(lectura, 78.125f);
}

int Discretizador_motorcc_HW2::actualiza() {
  Discretizador_motorcc_HW2::hardware();
  return Discretizador_HW2::actualiza();
}

void Discretizador_motorcc_HW2::rutina() {
  while (obtiene_ejecucion()) Discretizador_motorcc_HW2::actualiza();
}
