#ifndef CONTROL_CONTROLADOR_MOTORCC_H
#define CONTROL_CONTROLADOR_MOTORCC_H

#include "control/controlador.h"
#include "models/motorcc.h"

// Speed controller of the DC motor: port 1 voltage out and motor record in,
// port 2 set point in, port 3 a copy of the voltage.
class Control_motorCC : public Control_PID<float> {
 public:
  Control_motorCC(unsigned muestreo, int id, Watchdog<float>* supervisor, float P, float I, float D, bool corte);
  int configura();
  int actualiza() override;
  void rutina() override;
  ~Control_motorCC() override {}

 protected:
  // With corte, a raised alarm forces the voltage to 0 and suspends the PID law.
  bool corte;
  plantilla_datos_motorcc datos_planta;
  float accion = 0.0f;
  float consigna = 0.0f;
  float copia_accion = 0.0f;
};

#endif
