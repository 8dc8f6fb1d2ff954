// Plant process of two loops at once: the DC motor under a square-wave load and the
// quarter car under a random force and a triangular road, each linked by its own
// discretizer to reg_motor_amortiguador over the one bus 3301.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/aleatorio.h"
#include "models/amortiguador.h"
#include "models/funciones_periodicas.h"
#include "models/motorcc.h"

int main() {
  // Torque, motor and their two connectors keep the ids and parameters they have in sim_motor.cpp;
  // only the bus and discretizer ids differ.
  Periodica* par = new Periodica(10, 2102, CUADRADA, 200, 200, 0.0f, 400.0f);
  MotorCC* motor = new MotorCC(500, 2103, 10.0f, 0.1f, 0.3f, 220.0f, 30.0f, 1.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               20.0f);
  Aleatorio* perturbacion = new Aleatorio(30, 2201, 419, 577, 129, 899, 1002, -18.0f, 18.0f);
  Periodica* calzada = new Periodica(100, 2202, TRIANGULAR, 300, 300, -0.4f, 0.4f);
  // At 500 Hz it takes five steps for each value of the 100 Hz road and sixteen or seventeen for
  // each value of the 30 Hz force.
  Amortiguador* amortiguador = new Amortiguador(500, 2203, 250.0f, 20.0f, 15000.0f, 150000.0f, 3150.0f, 0.0f, 0.0f,
                                                0.0f, 0.0f, 1.0f, 10000.0f, 10000.0f);
  Bus* bus = new Bus(3301, static_cast<tipo_proceso>(1));
  Discretizador* discretizador_motor = new Discretizador(50, 4301, 2, bus);
  // Both discretizers hold the same bus, so the two loops depend on one queue; each has its own id
  // and is tied below to its own plant's connector.
  Discretizador* discretizador_amort = new Discretizador(50, 4302, 2, bus);
  Conector* mot_dis = new Conector(6101);
  Conector* par_mot = new Conector(6102);
  Conector* amort_discret = new Conector(6201);
  Conector* per_amort = new Conector(6202);
  Conector* calzada_amort = new Conector(6203);

  par->conectar(par_mot, 1);
  motor->conectar(par_mot, 2);
  motor->conectar(mot_dis, 1);
  discretizador_motor->asociar(mot_dis);
  discretizador_motor->conectar(mot_dis, 1);
  perturbacion->conectar(per_amort, 1);
  // On the quarter car, port 3 is the force, port 2 the road and port 1 the record for the
  // discretizer; swapping 2 and 3 would feed the road in as a force.
  amortiguador->conectar(per_amort, 3);
  calzada->conectar(calzada_amort, 1);
  amortiguador->conectar(calzada_amort, 2);
  amortiguador->conectar(amort_discret, 1);
  discretizador_amort->asociar(amort_discret);
  discretizador_amort->conectar(amort_discret, 1);

  Interactivo menu;
  menu.registro(par, "Par_resistente");
  menu.registro(motor, "Motor");
  menu.registro(par_mot, "conector par_mot");
  menu.registro(mot_dis, "conector mot_dis");
  menu.registro(discretizador_motor, "Discretizador motor");
  menu.registro(perturbacion, "perturbacion");
  menu.registro(calzada, "calzada");
  menu.registro(amortiguador, "amortiguador");
  menu.registro(calzada_amort, "conector calzada-amort");
  menu.registro(amort_discret, "conector amort-discret");
  menu.registro(per_amort, "conector per-amort");
  menu.registro(discretizador_amort, "Discretizador amortiguador");
  menu.registro(bus, "Bus");
  // Blocks until the user leaves the menu. The tests' cierre() expects the thread shutdown
  // messages first and the line below last.
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
