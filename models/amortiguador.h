#ifndef MODELS_AMORTIGUADOR_H
#define MODELS_AMORTIGUADOR_H

#include <cstddef>

#include "core/base.h"

// The suspension's 12-byte record; padding goes out as zeros.
struct plantilla_datos_amortiguador {
  float posicion_chasis = 0.0f;
  float posicion_rueda = 0.0f;
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_amortiguador) == 12, "suspension record is 12 bytes");
static_assert(offsetof(plantilla_datos_amortiguador, alarma) == 8, "alarm byte at 8");

// One wheel of an active suspension under gravity, state [chassis position, wheel
// position, chassis speed, wheel speed], positions upwards. The actuator force comes
// in on port 1, the road level on port 2 and a disturbance force on port 3; force
// plus disturbance is saturated. Like the motor it publishes the state stored at the
// start of each period, so an input taken at one exchange shows two exchanges later.
class Amortiguador : public Continuo<float> {
 public:
  Amortiguador(unsigned muestreo, int id, float masa_chasis, float masa_rueda, float k_muelle,
               float k_neumatico, float amortiguamiento, float posicion_chasis, float posicion_rueda,
               float fuerza_inicial, float calzada_inicial, float limite_separacion, float limite_fuerza,
               float saturacion);
  int actualiza() override;
  void rutina() override;
  ~Amortiguador() override {}

  void configura(float masa_chasis, float masa_rueda, float k_muelle, float k_neumatico,
                 float amortiguamiento, float posicion_chasis, float posicion_rueda, float fuerza_inicial,
                 float calzada_inicial, float limite_separacion, float limite_fuerza, float saturacion);

 protected:
  float masa_chasis = 1.0f;
  float masa_rueda = 1.0f;
  float k_neumatico = 0.0f;
  float limite_separacion = 1000.0f;
  float limite_fuerza = 1000000.0f;
  float saturacion = 0.0f;
  float fuerza_actuador = 0.0f;
  plantilla_datos_amortiguador datos;
  float calzada = 0.0f;
  float perturbacion = 0.0f;

 private:
  float fuerza_saturada() const;
};

#endif
