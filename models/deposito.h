#ifndef MODELS_DEPOSITO_H
#define MODELS_DEPOSITO_H

#include <cstddef>

#include "core/base.h"

// The tank's 16-byte record; reserved word and padding go out as zeros.
struct plantilla_datos_deposito {
  float altura = 0.0f;
  float caudal_salida = 0.0f;
  unsigned char reservado[4] = {0, 0, 0, 0};
  unsigned char alarma = 0;
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_deposito) == 16, "tank record is 16 bytes");
static_assert(offsetof(plantilla_datos_deposito, alarma) == 12, "alarm byte at 12");

// The level of a tank filled by the inflow of port 1 or 3 (port 3 wins when both
// deliver) and drained through an orifice by Torricelli's law, with the discharge
// coefficient of port 2. The law is not linear: every period A and b are rebuilt
// around the level published in the previous period, so an input taken at one
// exchange moves the level from the next period's step. The published level is
// capped at altura_max (raising the latched alarm the first time) and never
// negative; the state itself is never capped.
class Deposito : public Continuo<float> {
 public:
  Deposito(unsigned muestreo, int id, float area_salida, float altura_max, float altura_inicial,
           float caudal_entrada_inicial, float caudal_salida_inicial, float coef_descarga_inicial);
  int actualiza() override;
  void rutina() override;
  ~Deposito() override {}

  void configura(float area_salida, float altura_max, float altura_inicial, float caudal_entrada_inicial,
                 float caudal_salida_inicial, float coef_descarga_inicial);

 protected:
  float altura_max = 0.0f;
  float altura_inicial = 0.0f;
  float coef_descarga_inicial = 0.0f;
  float area_salida = 0.0f;
  float k_salida = 0.0f;
  float caudal_entrada = 0.0f;
  plantilla_datos_deposito datos;
  float coef_descarga = 0.0f;

 private:
  void modelo_alrededor(float altura, float caudal, double descarga);
  void publica(double descarga);
};

#endif
