#include "models/deposito.h"

#include <cmath>

namespace {

// Negative inputs act as their size; a NaN stays a NaN.
float absoluto(float v) { return v > 0.0f ? v : -v; }

const double raiz_2g = 4.427188724235731;  // sqrt(2 * 9.8)

}  // namespace

Deposito::Deposito(unsigned muestreo, int id, float area, float maximo, float inicial, float caudal_inicial,
                   float salida_inicial, float coef_inicial)
    : Continuo<float>(muestreo, id) {
  configura(area, maximo, inicial, caudal_inicial, salida_inicial, coef_inicial);
}

void Deposito::configura(float area, float maximo, float inicial, float caudal_inicial, float salida_inicial,
                         float coef_inicial) {
  altura_max = absoluto(maximo);
  altura_inicial = absoluto(inicial);
  area_salida = absoluto(area);
  coef_descarga_inicial = absoluto(coef_inicial);
  k_salida = static_cast<float>(area_salida * raiz_2g);

  caudal_entrada = absoluto(caudal_inicial);
  coef_descarga = coef_descarga_inicial;
  // One state with a history of length 1, its A and b then built around the
  // initial level; here the product c·k_salida is rounded to float first.
  Continuo<float>::configura({{0.0f}}, {0.0f});
  const float descarga = k_salida * coef_descarga_inicial;
  modelo_alrededor(altura_inicial, caudal_entrada, descarga);
  colas[0][0] = valores[0] = altura_inicial;
  datos.altura = altura_inicial;
  datos.alarma = 0;
  // The value passed, not one computed from the level.
  datos.caudal_salida = absoluto(salida_inicial);

  unsigned char* const caudal = reinterpret_cast<unsigned char*>(&caudal_entrada);
  nuevo_puerto(1, 1, reinterpret_cast<unsigned char*>(&datos), caudal, sizeof datos, sizeof caudal_entrada);
  nuevo_puerto(2, -2, nullptr, reinterpret_cast<unsigned char*>(&coef_descarga), 0, sizeof coef_descarga);
  nuevo_puerto(3, -2, nullptr, caudal, 0, sizeof caudal_entrada);
}

// dh/dt = (Q - descarga·sqrt(h)) / (sqrt(h) + 1)^2 frozen at the given level. At
// 0 or below there is no outflow to divide: A = 0 and S = 1, so only the inflow
// moves the level. descarga is c·k_salida.
void Deposito::modelo_alrededor(float altura, float caudal, double descarga) {
  if (altura <= 0.0f) {
    matriz_asociada[0][0] = 0.0f;
    terminos_independientes[0] = caudal;
    return;
  }
  const double s = std::sqrt(static_cast<double>(altura));
  const float S = static_cast<float>((s + 1.0) * (s + 1.0));
  terminos_independientes[0] = static_cast<float>(caudal / static_cast<double>(S));
  matriz_asociada[0][0] = static_cast<float>(-descarga / (s * S));
}

int Deposito::actualiza() {
  rk4();
  const int resultado = Continuo<float>::actualiza();
  // The inputs just taken and the level published last period make the model of
  // the next step; the record then shows the state just stored.
  const double descarga = static_cast<double>(absoluto(coef_descarga)) * k_salida;
  modelo_alrededor(datos.altura, absoluto(caudal_entrada), descarga);
  publica(descarga);
  return resultado;
}

void Deposito::publica(double descarga) {
  const float h = colas[0].front();
  if (h > altura_max) {
    if (!obtiene_alarma()) {
      activa_alarma();
      datos.alarma = 1;
    }
    datos.altura = altura_max;
  } else {
    // A step that overshoots below empty publishes an empty tank, not a root of a negative.
    datos.altura = h < 0.0f ? 0.0f : h;
  }
  datos.caudal_salida = static_cast<float>(std::sqrt(static_cast<double>(datos.altura)) * descarga);
}

void Deposito::rutina() {
  while (obtiene_ejecucion()) Deposito::actualiza();
}
