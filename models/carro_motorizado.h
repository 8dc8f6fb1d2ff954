#ifndef MODELS_CARRO_MOTORIZADO_H
#define MODELS_CARRO_MOTORIZADO_H

#include <cstddef>

#include "models/motorcc.h"

// The cart's 16-byte record; it crosses the message queue byte for byte, so the
// unused last byte is a named, zeroed field.
struct plantilla_datos_carro {
  float posicion = 0.0f;
  float velocidad = 0.0f;
  float corriente = 0.0f;
  unsigned char detector_derecho = 0;
  unsigned char detector_izquierdo = 0;
  unsigned char alarma = 0;
  unsigned char relleno = 0;
};
static_assert(sizeof(plantilla_datos_carro) == 16, "cart record is 16 bytes");
static_assert(offsetof(plantilla_datos_carro, detector_derecho) == 12, "right detector at 12");
static_assert(offsetof(plantilla_datos_carro, alarma) == 14, "alarm byte at 14");

// A cart on a track with two end stops, moved by a fixed DC motor through a drive
// of radius radio: position radio·angle + pos_inicial, speed radio·speed. Port 4
// offers the record and takes the voltage (port 6 too), port 5 takes the friction
// coefficient; the motor's ports 1 to 3 stay. The end stops and the Coulomb
// friction become the motor's load torque for the next period. The record mixes
// two instants: position, speed and detectors after this period's step, current
// and alarm before it.
class Carro : public MotorCC {
 public:
  Carro(unsigned muestreo, int id, float radio_rueda, float masa_carro, float detector_derecho, float fin_derecho,
        float detector_izquierdo, float fin_izquierdo, float posicion_inicial);
  int actualiza() override;
  void rutina() override;
  ~Carro() override {}

  // The cart's own construction work again; the motor is not touched. Answers the
  // call for port 6.
  int configura(float radio_rueda, float masa_carro, float detector_derecho, float fin_derecho,
                float detector_izquierdo, float fin_izquierdo, float posicion_inicial);

 protected:
  float radio = 1.0f;
  float masa = 0.0f;
  float pos_detector_derecho = 0.0f;
  float pos_fin_derecho = 0.0f;
  float pos_detector_izquierdo = 0.0f;
  float pos_fin_izquierdo = 0.0f;
  float pos_inicial = 0.0f;
  float angulo_max = 0.0f;
  float angulo_min = 0.0f;
  float tension_carro = 0.0f;
  plantilla_datos_carro datos_carro;
  float coef_rozamiento = 0.0f;

 private:
  void topes_y_rozamiento(float tension);
  void detectores(double posicion);
};

#endif
