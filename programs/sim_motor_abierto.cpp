// Open-loop DC motor plant process: the motor runs on a voltage edited on the
// console, loaded by a square-wave torque; its discretizer on bus 3001 never finds
// a peer.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"
#include "models/funciones_periodicas.h"
#include "models/motorcc.h"

int main() {
  Constante* voltaje = new Constante(1, 2001, 0.0f, 100.0f, -100.0f);
  Periodica* par = new Periodica(10, 2002, CUADRADA, 200, 200, 0.0f, 400.0f);
  // At 500 Hz the motor takes ten steps for each period of the 50 Hz discretizer and fifty for
  // each update of the 10 Hz torque.
  MotorCC* motor = new MotorCC(500, 2003, 10.0f, 0.1f, 0.3f, 220.0f, 30.0f, 1.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               20.0f);
  // Process 1 is the plant side: Grabador::nombre_archivo turns the same value into PLANTA, and 0
  // into CONTROL.
  Bus* bus = new Bus(3001, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4001, 2, bus);
  Conector* vol_mot = new Conector(6001);
  Conector* mot_dis = new Conector(6002);
  Conector* par_mot = new Conector(6003);

  voltaje->conectar(vol_mot, 1);
  // Port 3 takes the voltage of the console source; sim_motor.cpp leaves this port unwired, as its
  // voltage comes over the bus.
  motor->conectar(vol_mot, 3);
  par->conectar(par_mot, 1);
  motor->conectar(par_mot, 2);
  motor->conectar(mot_dis, 1);
  discretizador->asociar(mot_dis);
  discretizador->conectar(mot_dis, 1);

  Interactivo menu;
  menu.registro(voltaje, "Voltaje_entrada");
  menu.registro(par, "Par_resistente");
  menu.registro(motor, "Motor");
  menu.registro(vol_mot, "conector vol_mot");
  menu.registro(par_mot, "conector par_mot");
  menu.registro(mot_dis, "conector mot_dis");
  menu.registro(discretizador, "Discretizador motor");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  // The tests' cierre() ends with this same text, compared exactly, so both must change together.
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
