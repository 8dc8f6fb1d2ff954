// Plant process of the motor hardware loop: no plant model, only the hardware
// discretizer answering reg_motor_hw1 over bus 3801 with a fixed motor reading.
#include <iostream>

#include "console/interactivo.h"
#include "link/bus.h"
#include "link/discretizador_motorcc_hw1.h"

int main() {
  Bus* bus = new Bus(3801, static_cast<tipo_proceso>(1));
  Discretizador_motorcc_HW1* discretizador = new Discretizador_motorcc_HW1(50, 4801, 2, bus);

  discretizador->asociar();

  Interactivo menu;
  menu.registro(discretizador, "Discretizador motor HW1");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
