// Plant process of the DC motor speed loop: the motor, loaded by a square-wave
// torque, sends its record to reg_motor and takes its voltage over bus 3101.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/funciones_periodicas.h"
#include "models/motorcc.h"

int main() {
  Periodica* par = new Periodica(10, 2102, CUADRADA, 200, 200, 0.0f, 400.0f);
  MotorCC* motor = new MotorCC(500, 2103, 10.0f, 0.1f, 0.3f, 220.0f, 30.0f, 1.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               20.0f);
  Bus* bus = new Bus(3101, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4101, 2, bus);
  Conector* mot_dis = new Conector(6101);
  Conector* par_mot = new Conector(6102);

  par->conectar(par_mot, 1);
  motor->conectar(par_mot, 2);
  motor->conectar(mot_dis, 1);
  discretizador->asociar(mot_dis);
  discretizador->conectar(mot_dis, 1);

  Interactivo menu;
  menu.registro(par, "Par_resistente");
  menu.registro(motor, "Motor");
  menu.registro(par_mot, "conector par_mot");
  menu.registro(mot_dis, "conector mot_dis");
  menu.registro(discretizador, "Discretizador motor");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
