#ifndef LINK_DISCRETIZADOR_MOTORCC_HW2_H
#define LINK_DISCRETIZADOR_MOTORCC_HW2_H

#include "link/discretizador.h"

// Stands in for the DC motor inside a controller process, linked straight to the
// controller's port, without a bus.
class Discretizador_motorcc_HW2 : public Discretizador_HW2 {
 public:
  Discretizador_motorcc_HW2(unsigned muestreo, int id);
  int actualiza() override;
  void rutina() override;
  ~Discretizador_motorcc_HW2() override {}
  void hardware() override;

  int asociar(Conector* conector);

 private:
  unsigned char* voltaje = nullptr;
  unsigned char* lectura = nullptr;
};

#endif
