#ifndef CONTROL_CONTROLADOR_DEPOSITO_H
#define CONTROL_CONTROLADOR_DEPOSITO_H

#include "control/controlador.h"
#include "models/deposito.h"

// Level controller of the tank: port 1 inflow out and tank record in, port 2 set
// point in, port 3 a copy of the inflow. The inflow is bounded to [0, max_accion];
// the PID history keeps the unbounded output.
class Control_deposito : public Control_PID<float> {
 public:
  Control_deposito(unsigned muestreo, int id, Watchdog<float>* supervisor, float maximo, float P, float I,
                   float D);
  int configura(float maximo);
  int actualiza() override;
  void rutina() override;
  ~Control_deposito() override {}

 protected:
  float max_accion = 0.0f;
  plantilla_datos_deposito datos_planta;
  float accion = 0.0f;
  float consigna = 0.0f;
  float copia_accion = 0.0f;
};

#endif
