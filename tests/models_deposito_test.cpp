#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "apoyo/extremo.h"
#include "models/deposito.h"

namespace {

// The tank of the tank programs: outlet 0.01, maximum 2, from 0.1 with coefficient 0.8.
const float AREA = 0.01f, MAXIMO = 2, INICIAL = 0.1f, COEF = 0.8f;

struct Entradas {
  double caudal, coef;
};

// What the tank publishes at the end of each period, with the state behind it.
struct Periodo {
  double estado, altura, caudal_salida;
  bool alarma;
};

// The tank's law in double precision, in its period order: the step of period n
// uses the model built in period n-1 around the level published in period n-2;
// the inputs received at exchange n enter the model built in period n. Element 0
// is the construction. An empty tank's model is the inflow alone.
std::vector<Periodo> referencia(unsigned frecuencia, double inicial, Entradas iniciales, double salida_inicial,
                                const std::function<Entradas(int)>& recibidas, int periodos) {
  const double h = static_cast<double>(1.0f / static_cast<float>(frecuencia));
  const double k = static_cast<double>(AREA) * std::sqrt(2 * 9.8);
  double A = 0, b = 0;
  auto modelo = [&](double nivel, Entradas e) {
    if (nivel <= 0) {
      A = 0;
      b = e.caudal;
      return;
    }
    const double s = std::sqrt(nivel), S = (s + 1) * (s + 1);
    A = -e.coef * k / (s * S);
    b = e.caudal / S;
  };
  modelo(inicial, iniciales);
  std::vector<Periodo> p{{inicial, inicial, salida_inicial, false}};
  for (int n = 1; n <= periodos; ++n) {
    const double x = p.back().estado;
    auto f = [&](double y) { return A * y + b; };
    const double k1 = f(x), k2 = f(x + h / 2 * k1), k3 = f(x + h / 2 * k2), k4 = f(x + h * k3);
    const double estado = x + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    const Entradas e = recibidas(n);
    modelo(p.back().altura, e);
    const double altura = estado > MAXIMO ? MAXIMO : (estado < 0 ? 0 : estado);
    p.push_back({estado, altura, std::sqrt(altura) * e.coef * k, p.back().alarma || estado > MAXIMO});
  }
  return p;
}

std::function<Entradas(int)> constantes(Entradas e) {
  return [e](int) { return e; };
}

// Each period rounds the state once to a float below 4 (half an ulp is at most
// 2^-23) and the frozen model is stable, so the drift from the double reference
// grows at most by that much each period.
double tolerancia(int periodo) { return periodo * std::ldexp(1.0, -23); }

class Deposito_visible : public Deposito {
 public:
  using Deposito::Deposito;
  float A() const { return matriz_asociada[0][0]; }
  float b() const { return terminos_independientes[0]; }
  float k() const { return k_salida; }
  float estado() const { return colas[0].front(); }
  const plantilla_datos_deposito& publicado() const { return datos; }
};

// A tank with a controller's end on port 1 and sources of the coefficient and the
// second inflow on ports 2 and 3. registro[n] is the record offered at exchange n.
struct Banco {
  Banco(unsigned frecuencia, float inicial, float caudal_inicial, float coef_inicial)
      : deposito(frecuencia, 2603, AREA, MAXIMO, inicial, caudal_inicial, 0, coef_inicial),
        e1(deposito, 1, controlador),
        e2(deposito, 2, coef),
        e3(deposito, 3, caudal) {
    // Nothing is delivered unless the test offers it.
    controlador.modificar_solo_lectura(1, true);
    coef.modificar_solo_lectura(1, true);
    caudal.modificar_solo_lectura(1, true);
  }
  plantilla_datos_deposito periodo() {
    coef.actualiza();
    caudal.actualiza();
    deposito.actualiza();
    controlador.actualiza();
    return controlador.recibido<plantilla_datos_deposito>();
  }
  // Runs n periods; element 0 is left empty so that element n is exchange n.
  std::vector<plantilla_datos_deposito> periodos(int n) {
    std::vector<plantilla_datos_deposito> r(1);
    for (int i = 1; i <= n; ++i) r.push_back(periodo());
    return r;
  }
  Deposito_visible deposito;
  Extremo controlador{-1, 4, 16}, coef = fuente(), caudal = fuente();
  Enlace e1, e2, e3;
};

// The record offered at exchange n is the one published at the end of period n-1.
void espera_cerca(const std::vector<plantilla_datos_deposito>& r, const std::vector<Periodo>& p) {
  for (std::size_t n = 1; n < r.size(); ++n) {
    const double tol = tolerancia(static_cast<int>(n));
    EXPECT_NEAR(r[n].altura, p[n - 1].altura, tol) << "intercambio " << n;
    EXPECT_NEAR(r[n].caudal_salida, p[n - 1].caudal_salida, tol) << "intercambio " << n;
    EXPECT_EQ(r[n].alarma, p[n - 1].alarma ? 1 : 0) << "intercambio " << n;
  }
}

TEST(ModelsDeposito, PrimerModeloYPrimerRegistro) {
  // Built over dirty memory: the reserved word and the padding cross the queue as zeros.
  alignas(Deposito_visible) unsigned char memoria[sizeof(Deposito_visible)];
  std::memset(memoria, 0xAA, sizeof memoria);
  Deposito_visible* d = new (memoria) Deposito_visible(200, 2603, AREA, MAXIMO, INICIAL, 0.1f, 0, COEF);
  EXPECT_EQ(d->k(), 0.044271886f);
  EXPECT_EQ(d->A(), -0.064648122f);
  EXPECT_EQ(d->b(), 0.05772154f);
  // The first model rounds c·k_salida to float before dividing, unlike the period
  // step: with a coefficient of 0.37 that gives A = -0x1.e9e0aep-6, one ulp away
  // from the -0x1.e9e0acp-6 of the wide product.
  EXPECT_EQ(Deposito_visible(200, 2603, AREA, MAXIMO, INICIAL, 0.1f, 0, 0.37f).A(), -0x1.e9e0aep-6f);
  {
    Extremo controlador(-1, 4, 16);
    Enlace enlace(*d, 1, controlador);
    controlador.modificar_solo_lectura(1, true);
    for (int n = 1; n <= 2; ++n) {
      d->actualiza();
      controlador.actualiza();
      const plantilla_datos_deposito r = controlador.recibido<plantilla_datos_deposito>();
      if (n == 1) {
        EXPECT_EQ(r.altura, INICIAL);
        EXPECT_EQ(r.caudal_salida, 0.0f);
      }
      EXPECT_EQ(std::vector<unsigned char>(controlador.entra.begin() + 8, controlador.entra.begin() + 16),
                std::vector<unsigned char>(8, 0))
          << n;
    }
  }
  d->~Deposito_visible();
}

TEST(ModelsDeposito, SubeHastaElMaximoYLevantaLaAlarma) {
  // 10 Hz keeps the crossing clear of the float drift; the balance of the full law
  // (near 7.97) lies far above the maximum.
  const int N = 2000;
  const std::vector<Periodo> p = referencia(10, INICIAL, {0.1, COEF}, 0, constantes({0.1, COEF}), N);
  int cruce = 1;
  while (p[cruce].estado <= MAXIMO) ++cruce;
  ASSERT_GT(p[cruce].estado - MAXIMO, tolerancia(cruce));
  ASSERT_GT(MAXIMO - p[cruce - 1].estado, tolerancia(cruce));
  ASSERT_LT(cruce + 100, N);

  Banco banco(10, INICIAL, 0.1f, COEF);
  std::vector<plantilla_datos_deposito> r(1);
  for (int n = 1; n <= N; ++n) {
    r.push_back(banco.periodo());
    EXPECT_EQ(banco.deposito.obtiene_alarma(), n >= cruce) << n;
    // The state goes on past the maximum; only the published level stops there.
    EXPECT_NEAR(banco.deposito.estado(), p[n].estado, tolerancia(n)) << n;
  }
  espera_cerca(r, p);
  EXPECT_EQ(r[cruce].alarma, 0);
  for (int n = cruce + 1; n <= N; ++n) {
    ASSERT_EQ(r[n].alarma, 1) << n;
    ASSERT_EQ(r[n].altura, MAXIMO) << n;
    ASSERT_EQ(r[n].caudal_salida, 0.050087921f) << n;
  }
}

TEST(ModelsDeposito, ElPuerto3GanaAlPuerto1YSeTomaSuValorAbsoluto) {
  struct Caso {
    const char* nombre;
    bool por_1, por_3;
    float caudal_1, caudal_3;
    double usado;
  };
  const Caso casos[] = {
      {"solo el puerto 1", true, false, 0.05f, 0, 0.05},
      {"solo el puerto 3, negativo", false, true, 0, -0.05f, 0.05},
      {"los dos en un intercambio", true, true, 0.02f, 0.05f, 0.05},
  };
  for (const Caso& c : casos) {
    Banco banco(10, INICIAL, 0, COEF);
    banco.controlador.modificar_solo_lectura(1, !c.por_1);
    banco.caudal.modificar_solo_lectura(1, !c.por_3);
    banco.controlador.ofrece(c.caudal_1);
    banco.caudal.ofrece(c.caudal_3);
    banco.controlador.actualiza();  // so that its command too waits for exchange 1
    const std::vector<Periodo> p = referencia(10, INICIAL, {0, COEF}, 0, constantes({c.usado, COEF}), 40);
    SCOPED_TRACE(c.nombre);
    espera_cerca(banco.periodos(41), p);
  }
}

// Each period the published outflow and the next model come from c·k_salida kept
// wide, S rounded once, every stored value rounded once: exact floats, computed
// here from the level the tank published, with a coefficient that changes every
// period. Rounding c·k_salida to float first moves several of them by an ulp.
TEST(ModelsDeposito, CaudalYModeloExactosDesdeElNivelPublicado) {
  const float coeficientes[] = {0.8f, 0.37f, 1.3f, 0.61f, 0.05f};
  Banco banco(10, INICIAL, 0.1f, COEF);
  banco.coef.modificar_solo_lectura(1, false);
  float previo = INICIAL;
  for (int n = 1; n <= 60; ++n) {
    const float c = coeficientes[n % 5];
    banco.coef.ofrece(c);
    banco.periodo();
    const double descarga = static_cast<double>(c) * static_cast<double>(banco.deposito.k());
    const double s = std::sqrt(static_cast<double>(previo));
    const double S = static_cast<float>((s + 1) * (s + 1));
    EXPECT_EQ(banco.deposito.A(), static_cast<float>(-descarga / (s * S))) << n;
    EXPECT_EQ(banco.deposito.b(), static_cast<float>(static_cast<double>(0.1f) / S)) << n;
    const plantilla_datos_deposito& r = banco.deposito.publicado();
    EXPECT_EQ(r.caudal_salida, static_cast<float>(std::sqrt(static_cast<double>(r.altura)) * descarga)) << n;
    previo = r.altura;
  }
}

TEST(ModelsDeposito, UnCoeficienteNuevoCambiaElCaudalYLuegoElNivel) {
  // The coefficient halves at exchange 5.
  auto coeficiente = [](int n) { return n < 5 ? 0.8f : 0.4f; };
  Banco con_cambio(10, INICIAL, 0.1f, COEF), sin_cambio(10, INICIAL, 0.1f, COEF);
  con_cambio.coef.modificar_solo_lectura(1, false);
  std::vector<plantilla_datos_deposito> r(1), s(1);
  for (int n = 1; n <= 30; ++n) {
    con_cambio.coef.ofrece(coeficiente(n));
    r.push_back(con_cambio.periodo());
    s.push_back(sin_cambio.periodo());
  }
  const std::vector<Periodo> p = referencia(
      10, INICIAL, {0.1, COEF}, 0, [&](int n) { return Entradas{0.1, coeficiente(n)}; }, 29);
  espera_cerca(r, p);
  // Published at the end of period 5: the same level, half the outflow; the level
  // moves from the step of period 6.
  EXPECT_EQ(r[6].altura, s[6].altura);
  EXPECT_EQ(2 * r[6].caudal_salida, s[6].caudal_salida);
  EXPECT_GT(r[7].altura, s[7].altura);
}

TEST(ModelsDeposito, VacioSoloLoMueveElCaudal) {
  struct Caso {
    const char* nombre;
    unsigned frecuencia;
    float inicial, caudal, coef;
  };
  const Caso casos[] = {
      {"vacio sin caudal", 10, 0, 0, COEF},
      {"vacio con caudal", 10, 0, 0.1f, COEF},
      {"construido vacio en negativo", 10, -0.0f, 0.1f, COEF},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco banco(c.frecuencia, c.inicial, c.caudal, c.coef);
    // No outflow term: b is the inflow itself.
    EXPECT_EQ(banco.deposito.A(), 0.0f);
    EXPECT_EQ(banco.deposito.b(), c.caudal);
    const std::vector<Periodo> p =
        referencia(c.frecuencia, 0, {c.caudal, c.coef}, 0, constantes({c.caudal, c.coef}), 40);
    const std::vector<plantilla_datos_deposito> r = banco.periodos(41);
    espera_cerca(r, p);
    for (const plantilla_datos_deposito& registro : r) {
      EXPECT_TRUE(std::isfinite(registro.altura) && std::isfinite(registro.caudal_salida));
      EXPECT_GE(registro.altura, 0.0f);
    }
  }
}

TEST(ModelsDeposito, UnPasoQueBajaDeVacioPublicaUnDepositoVacio) {
  // Almost empty and draining hard: the step frozen at 1e-8 overshoots far below 0.
  const std::vector<Periodo> p = referencia(500, 1e-8, {1, 100}, 0, constantes({1, 100}), 1);
  ASSERT_LT(p[1].estado, -1);
  Banco banco(500, 1e-8f, 1, 100);
  const std::vector<plantilla_datos_deposito> r = banco.periodos(20);
  for (int n = 2; n <= 20; ++n) {
    EXPECT_EQ(r[n].altura, 0.0f) << n;
    EXPECT_EQ(r[n].caudal_salida, 0.0f) << n;
  }
  // From then on the model is the empty tank's.
  EXPECT_EQ(banco.deposito.A(), 0.0f);
  EXPECT_EQ(banco.deposito.b(), 1.0f);
}

}  // namespace
