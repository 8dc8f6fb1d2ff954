#ifndef LINK_DISCRETIZADOR_MOTORCC_HW1_H
#define LINK_DISCRETIZADOR_MOTORCC_HW1_H

#include "link/discretizador.h"

// Writes a fixed motor reading: the angular speed and a clear alarm byte; the
// rest of the record keeps the zeros of its buffer.
void escribe_lectura_motorcc(unsigned char* lectura, float velocidad);

// Stands in for the DC motor on the plant side of a bus, with no device attached.
class Discretizador_motorcc_HW1 : public Discretizador_HW1 {
 public:
  Discretizador_motorcc_HW1(unsigned muestreo, int id, unsigned cola, Bus* bus);
  int actualiza() override;
  void rutina() override;
  ~Discretizador_motorcc_HW1() override {}
  void hardware() override;

  int asociar();

 private:
  unsigned char* voltaje = nullptr;
  unsigned char* lectura = nullptr;
};

#endif
