// Controller process of the motor hardware loop: a PID speed controller under a
// watchdog, linked to sim_motor_hw1 over bus 3801, recording the motor's record,
// its voltage and its set point.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_motorcc.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"
#include "recorder/grabador.h"

// The loop is wired as in reg_motor, with the same three constants 1.0, 1.5 and 0.0, but the
// controller's last argument is true here and false there, and the connectors are of the recording
// kind.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(20, 5801);
  Control_motorCC* control = new Control_motorCC(50, 1801, watchdog, 1.0f, 1.5f, 0.0f, true);
  Constante* consigna = new Constante(1, 2801, 100.0f, -1000.0f, 1000.0f);
  Bus* bus = new Bus(3801, static_cast<tipo_proceso>(0));
  Discretizador* discretizador = new Discretizador(50, 4801, 2, bus);
  // The recorder must exist before the connectors, because each Conector_rec is built with a
  // pointer to it.
  Grabador* grabador = new Grabador(10, 8801, static_cast<tipo_proceso>(0), false, 500);
  Conector_rec* control_motor = new Conector_rec(6801, grabador);
  Conector_rec* consigna_control = new Conector_rec(6802, grabador);

  control->conectar(control_motor, 1);
  discretizador->asociar(control_motor);
  discretizador->conectar(control_motor, 1);
  consigna->conectar(consigna_control, 1);
  control->conectar(consigna_control, 2);
  // The offsets are byte positions in plantilla_datos_motorcc: three 4-byte floats at 0, 4 and 8,
  // then the alarm byte at 12. Moving a field in that struct means changing them here.
  control_motor->crea_sonda(true, 0, dato_float, "Vel. angular");
  control_motor->crea_sonda(true, 4, dato_float, "Pos. angular");
  control_motor->crea_sonda(true, 8, dato_float, "Intensidad");
  control_motor->crea_sonda(true, 12, dato_bool, "Alarma");
  // The flag picks the direction on the connector. In this program false goes with data sent by
  // the device attached first, here the controller's voltage, and true with data coming from the
  // discretizer.
  control_motor->crea_sonda(false, 0, dato_float, "Voltaje_controlador");
  consigna_control->crea_sonda(false, 0, dato_float, "Consigna motor");
  watchdog->registrar(control, 20, true);

  Interactivo menu;
  menu.registro(control_motor, "conector control-motor");
  menu.registro(consigna_control, "conector consigna-control");
  menu.registro(discretizador, "Discretizador controlador");
  menu.registro(control, "Controlador motorcc");
  menu.registro(watchdog, "Watchdog-motorcc");
  menu.registro(consigna, "Consigna de entrada");
  menu.registro(grabador, "Grabador");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
