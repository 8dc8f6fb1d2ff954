// Plant process of the suspension loop: the quarter car, shaken by a random force
// and a triangular road, sends its record to reg_amortiguador and takes its actuator
// force over bus 3201; every link is recorded to PLANTA_ID8201.dat.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/aleatorio.h"
#include "models/amortiguador.h"
#include "models/funciones_periodicas.h"
#include "recorder/grabador.h"

// The car gathers three links: port 1 exchanges its record and the actuator force with the
// discretizer, port 2 takes the road height and port 3 the random force.
int main() {
  Aleatorio* perturbacion = new Aleatorio(30, 2201, 419, 577, 129, 899, 1002, -10.0f, 10.0f);
  // One full road wave takes 600 samples, 300 up and 300 down, between -0.4 and 0.4. The height
  // changes by 0.8 in each half, about 0.0027 per sample.
  Periodica* calzada = new Periodica(100, 2202, TRIANGULAR, 300, 300, -0.4f, 0.4f);
  Amortiguador* amortiguador = new Amortiguador(500, 2203, 250.0f, 20.0f, 15000.0f, 150000.0f, 3150.0f, 0.0f, 0.0f,
                                                0.0f, 0.0f, 1.0f, 9900.0f, 10000.0f);
  // The bus and discretizer ids, 3201 and 4201, repeat those of reg_amortiguador; the process type
  // is 1 on this side and 0 on that one.
  Bus* bus = new Bus(3201, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4201, 2, bus);
  Grabador* grabador = new Grabador(10, 8201, static_cast<tipo_proceso>(1), false, 500);
  Conector_rec* amort_discret = new Conector_rec(7201, grabador);
  Conector_rec* per_amort = new Conector_rec(7202, grabador);
  Conector_rec* calzada_amort = new Conector_rec(7203, grabador);

  perturbacion->conectar(per_amort, 1);
  amortiguador->conectar(per_amort, 3);
  calzada->conectar(calzada_amort, 1);
  amortiguador->conectar(calzada_amort, 2);
  amortiguador->conectar(amort_discret, 1);
  discretizador->asociar(amort_discret);
  discretizador->conectar(amort_discret, 1);

  // False selects what the car sends, as it was attached to this connector before the discretizer.
  // Its record is read at byte offsets: two floats at 0 and 4, then the alarm flag at 8.
  amort_discret->crea_sonda(false, 0, dato_float, "Pos_chasis");
  amort_discret->crea_sonda(false, 4, dato_float, "Pos_rueda");
  amort_discret->crea_sonda(false, 8, dato_bool, "Alarma");
  // The actuator force also sits at offset 0, but in the opposite direction, so the flag is what
  // keeps it apart from the chassis position.
  amort_discret->crea_sonda(true, 0, dato_float, "Actuador");
  calzada_amort->crea_sonda(false, 0, dato_float, "Calzada");
  per_amort->crea_sonda(false, 0, dato_float, "Perturbacion");

  Interactivo menu;
  menu.registro(perturbacion, "perturbacion");
  menu.registro(calzada, "calzada");
  menu.registro(amortiguador, "amortiguador");
  menu.registro(calzada_amort, "conector calzada-amort");
  menu.registro(amort_discret, "conector amort-discret");
  menu.registro(per_amort, "conector per-amort");
  menu.registro(discretizador, "Discretizador amortiguador");
  menu.registro(bus, "Bus");
  menu.registro(grabador, "Grabador");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
