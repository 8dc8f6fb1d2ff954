#ifndef MODELS_MOTORCC_H
#define MODELS_MOTORCC_H

#include <cstddef>

#include "core/base.h"

// The motor's 16-byte record; it crosses the message queue byte for byte, so the
// padding is a named, zeroed field.
struct plantilla_datos_motorcc {
  float velocidad = 0.0f;
  float angulo = 0.0f;
  float corriente = 0.0f;
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_motorcc) == 16, "motor record is 16 bytes");
static_assert(offsetof(plantilla_datos_motorcc, alarma) == 12, "alarm byte at 12");

// A DC motor, state [current, speed, angle], driven by the voltage received on
// port 1 or 3 and braked by the load torque received on port 2. Each period it
// publishes the state stored at the start of that period, so a voltage taken at
// one exchange shows in the record offered two exchanges later.
class MotorCC : public Continuo<float> {
 public:
  MotorCC(unsigned muestreo, int id, float resistencia, float inductancia, float k_fcem, float k_par,
          float inercia, float rozamiento_viscoso, float tension_inicial, float corriente_inicial,
          float velocidad_inicial, float angulo_inicial, float par_inicial, float limite_corriente);
  int actualiza() override;
  void rutina() override;
  ~MotorCC() override {}

  void configura(float resistencia, float inductancia, float k_fcem, float k_par, float inercia,
                 float rozamiento_viscoso, float tension_inicial, float corriente_inicial,
                 float velocidad_inicial, float angulo_inicial, float par_inicial, float limite_corriente);

 protected:
  // Positions of the three states in the model.
  enum estado { CORRIENTE = 0, VELOCIDAD = 1, ANGULO = 2 };

  float inductancia = 0.0f;
  float inercia = 0.0f;
  float limite_corriente = 0.0f;
  float tension_motor = 0.0f;
  plantilla_datos_motorcc datos;
  float par_carga = 0.0f;
  float k_par = 0.0f;
  float rozamiento_viscoso = 0.0f;
};

#endif
