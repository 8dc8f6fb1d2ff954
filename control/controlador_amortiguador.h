#ifndef CONTROL_CONTROLADOR_AMORTIGUADOR_H
#define CONTROL_CONTROLADOR_AMORTIGUADOR_H

#include "control/controlador.h"
#include "models/amortiguador.h"

// Chassis position controller of the suspension: port 1 actuator force out and
// suspension record in, port 2 set point in, port 3 a copy of the force.
class Control_amortiguador : public Control_PID<float> {
 public:
  Control_amortiguador(unsigned muestreo, int id, Watchdog<float>* supervisor, float P, float I, float D);
  int configura();
  int actualiza() override;
  void rutina() override;
  ~Control_amortiguador() override {}

 protected:
  plantilla_datos_amortiguador datos_planta;
  float accion = 0.0f;
  float consigna = 0.0f;
  float copia_accion = 0.0f;
};

#endif
