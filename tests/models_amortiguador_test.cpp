#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "apoyo/extremo.h"
#include "models/amortiguador.h"

namespace {

// The suspension of the suspension programs.
const float M1 = 250, M2 = 20, K = 15000, KT = 150000, C = 3150;
const double G = 9.8;
const double H = static_cast<double>(1.0f / 500.0f);

using Estado = std::array<double, 4>;  // chassis and wheel positions, chassis and wheel speeds
using Matriz4 = std::array<Estado, 4>;

double cociente(float a, float b) { return static_cast<float>(static_cast<double>(a) / b); }

// A as the model builds it: every quotient rounded to float, the wheel's stiffness
// entry the float difference of its two quotients.
Matriz4 matriz(float m1, float m2) {
  Matriz4 A{};
  A[0] = {0, 0, 1, 0};
  A[1] = {0, 0, 0, 1};
  if (m1 > 0) A[2] = {cociente(-K, m1), cociente(K, m1), cociente(-C, m1), cociente(C, m1)};
  if (m2 > 0)
    A[3] = {cociente(K, m2), static_cast<float>(cociente(-KT, m2) - cociente(K, m2)), cociente(C, m2),
            cociente(-C, m2)};
  return A;
}

// b for the applied force S and road level r, each entry rounded to float.
Estado terminos(double S, float r, double m1, double m2) {
  return {0, 0, static_cast<float>(S / m1 - G), static_cast<float>((double(KT) * r - S) / m2 - G)};
}

// Classic RK4 in double with the float period; the inputs act from the first step.
std::vector<Estado> referencia(const Matriz4& A, const Estado& b, const Estado& inicial, int pasos) {
  auto derivada = [&](const Estado& x) {
    Estado d{};
    for (int i = 0; i < 4; ++i) {
      d[i] = b[i];
      for (int j = 0; j < 4; ++j) d[i] += A[i][j] * x[j];
    }
    return d;
  };
  auto mas = [](const Estado& x, double f, const Estado& k) {
    Estado y{};
    for (int i = 0; i < 4; ++i) y[i] = x[i] + f * k[i];
    return y;
  };
  std::vector<Estado> x{inicial};
  for (int n = 0; n < pasos; ++n) {
    const Estado k1 = derivada(x.back());
    const Estado k2 = derivada(mas(x.back(), H / 2, k1));
    const Estado k3 = derivada(mas(x.back(), H / 2, k2));
    const Estado k4 = derivada(mas(x.back(), H, k3));
    x.push_back(mas(x.back(), H / 6, mas(mas(mas(k1, 2, k2), 2, k3), 1, k4)));
  }
  return x;
}

struct Amortiguador_visible : Amortiguador {
  using Amortiguador::Amortiguador;
  const Matriz& A() const { return matriz_asociada; }
  const std::vector<float>& b() const { return terminos_independientes; }
  float masa_1() const { return masa_chasis; }
  float masa_2() const { return masa_rueda; }
  float separacion() const { return limite_separacion; }
  float fuerza() const { return limite_fuerza; }
  float saturada() const { return saturacion; }
};

struct Parametros {
  float m1 = M1, m2 = M2;
  float chasis = 0, rueda = 0;  // initial positions
  float limite_separacion = 1, limite_fuerza = 9900, saturacion = 10000;
};

// A suspension at 500 Hz with a controller's end on port 1 and sources on ports 2 and 3.
struct Banco {
  explicit Banco(const Parametros& p = Parametros())
      : amortiguador(500, 2203, p.m1, p.m2, K, KT, C, p.chasis, p.rueda, 0, 0, p.limite_separacion,
                     p.limite_fuerza, p.saturacion),
        e1(amortiguador, 1, controlador),
        e2(amortiguador, 2, calzada),
        e3(amortiguador, 3, perturbacion) {}
  // One period: the sources offer, the suspension steps, the controller reads.
  plantilla_datos_amortiguador periodo() {
    calzada.actualiza();
    perturbacion.actualiza();
    amortiguador.actualiza();
    controlador.actualiza();
    return controlador.recibido<plantilla_datos_amortiguador>();
  }
  Amortiguador_visible amortiguador;
  Extremo controlador{-1, 4, 12}, calzada = fuente(), perturbacion = fuente();
  Enlace e1, e2, e3;
};

// The device rounds its state to float every period (half an ulp, 2^-25 of a
// position under 1 m; its slopes' roundings weigh h less) and the model is stable
// and well damped, so its drift from the double reference grows at most linearly:
// 2^-24 a period leaves room for it.
void espera_cerca(const plantilla_datos_amortiguador& r, const Estado& x, int periodo) {
  const double tol = periodo * std::ldexp(1.0, -24);
  EXPECT_NEAR(r.posicion_chasis, x[0], tol) << "periodo " << periodo;
  EXPECT_NEAR(r.posicion_rueda, x[1], tol) << "periodo " << periodo;
}

TEST(ModelsAmortiguador, MatrizEnPrecisionSimple) {
  const Amortiguador_visible a(500, 1, M1, M2, K, KT, C, 0, 0, 0, 0, 1, 9900, 10000);
  EXPECT_EQ(a.A(), (Continuo<float>::Matriz{
                       {0, 0, 1, 0}, {0, 0, 0, 1}, {-60, 60, -12.6f, 12.6f}, {750, -8250, 157.5f, -157.5f}}));
  const Matriz4 A = matriz(M1, M2);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a.A()[i][j], A[i][j]) << i << ", " << j;
}

TEST(ModelsAmortiguador, SeAsientaBajoSuPeso) {
  Banco banco;
  const std::vector<Estado> x = referencia(matriz(M1, M2), terminos(0, 0, M1, M2), {0, 0, 0, 0}, 1000);
  std::vector<plantilla_datos_amortiguador> r(5001);
  for (int n = 1; n <= 5000; ++n) r[n] = banco.periodo();
  EXPECT_EQ(banco.amortiguador.b(), (std::vector<float>{0, 0, -9.8f, -9.8f}));
  // The state of period 1's step is published at the end of period 2 and offered at
  // the exchange of period 3: the first two records are the initial state.
  for (int n : {1, 2}) {
    EXPECT_EQ(r[n].posicion_chasis, 0.0f) << n;
    EXPECT_EQ(r[n].posicion_rueda, 0.0f) << n;
  }
  EXPECT_LT(r[3].posicion_chasis, 0.0f);
  for (int n : {3, 4, 50, 200, 1000}) espera_cerca(r[n], x[n - 2], n);
  // At rest A x + b = 0: the tyre carries both masses, the spring the chassis.
  const double rueda = -(double(M1) + M2) * G / KT, chasis = rueda - double(M1) * G / K;
  EXPECT_NEAR(rueda, -0.01764, 1e-6);
  EXPECT_NEAR(chasis, -0.18097, 1e-5);
  // 10 s: the slow mode (rate 6.3/s) has died out. Float storage stalls the approach
  // once a period's move is below half an ulp of the position, about 1e-6 short.
  EXPECT_NEAR(r[5000].posicion_chasis, chasis, 1e-5);
  EXPECT_NEAR(r[5000].posicion_rueda, rueda, 1e-5);
  EXPECT_FALSE(banco.amortiguador.obtiene_alarma());
  for (int n = 1; n <= 5000; ++n) ASSERT_EQ(r[n].alarma, 0) << n;
}

TEST(ModelsAmortiguador, LaAlarmaDeSeparacionQuedaEnclavada) {
  // Sinking under its weight the chassis passes 0.1 below the wheel and stays there.
  Parametros p;
  p.limite_separacion = 0.1f;
  Banco banco(p);
  const std::vector<Estado> x = referencia(matriz(M1, M2), terminos(0, 0, M1, M2), {0, 0, 0, 0}, 1000);
  // Tested on the published positions: in period n those are x[n - 1].
  int primero = 1;
  while (std::fabs(x[primero - 1][0] - x[primero - 1][1]) <= 0.1) ++primero;
  ASSERT_GT(std::fabs(x[primero - 1][0] - x[primero - 1][1]) - 0.1, 1e-5);  // well clear of the rounding
  ASSERT_GT(0.1 - std::fabs(x[primero - 2][0] - x[primero - 2][1]), 1e-5);
  for (int n = 1; n <= primero + 200; ++n) {
    const plantilla_datos_amortiguador r = banco.periodo();
    EXPECT_EQ(banco.amortiguador.obtiene_alarma(), n >= primero) << n;
    EXPECT_EQ(r.alarma, n >= primero + 1 ? 1 : 0) << n;  // the record of period n is offered at n + 1
  }
}

// Period 1 publishes the initial positions and tests their distance: at the limit
// itself nothing is raised, one ulp past it the alarm is, whichever body is higher.
TEST(ModelsAmortiguador, LaSeparacionDebePasarElLimite) {
  const float debajo = std::nextafter(0.1f, 0.0f);
  struct Caso {
    float chasis, rueda, limite;
    bool alarma;
  } casos[] = {
      {0.1f, 0, 0.1f, false},
      {0.1f, 0, debajo, true},
      {0, 0.1f, 0.1f, false},
      {0, 0.1f, debajo, true},
  };
  for (const Caso& c : casos) {
    Parametros p;
    p.chasis = c.chasis;
    p.rueda = c.rueda;
    p.limite_separacion = c.limite;
    Banco banco(p);
    banco.periodo();
    EXPECT_EQ(banco.amortiguador.obtiene_alarma(), c.alarma) << c.chasis << " - " << c.rueda << " / " << c.limite;
    EXPECT_EQ(banco.periodo().alarma, c.alarma ? 1 : 0) << c.chasis << " - " << c.rueda << " / " << c.limite;
  }
}

bool mismo(float a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(ModelsAmortiguador, SaturacionYAlarmaDeFuerza) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Caso {
    float fuerza, perturbacion, limite_fuerza;
    double S;
    bool alarma;
  };
  const Caso casos[] = {
      {9000, 2000, 9900, 10000, true},
      {-9000, -2000, 9900, -10000, true},
      {500, -18, 9900, 482, false},
      {9000, 950, 9900, 9950, true},
      {-9000, -950, 9900, -9950, true},
      {9000, 900, 9900, 9900, false},  // the limit itself does not raise it
      // At the saturation the limit is out of reach.
      {9000, 2000, 10000, 10000, false},
      {-9000, -2000, 10000, -10000, false},
      // Nothing tests a NaN: it goes through the saturation and raises nothing.
      {0, nan, 9900, nan, false},
  };
  for (const Caso& c : casos) {
    Parametros p;
    p.limite_fuerza = c.limite_fuerza;
    Banco banco(p);
    banco.controlador.ofrece(c.fuerza);
    banco.controlador.actualiza();  // so that the force too arrives in period 1
    banco.perturbacion.ofrece(c.perturbacion);
    banco.periodo();
    const Estado b = terminos(c.S, 0, M1, M2);
    EXPECT_TRUE(mismo(banco.amortiguador.b()[2], b[2])) << c.fuerza << " + " << c.perturbacion;
    EXPECT_TRUE(mismo(banco.amortiguador.b()[3], b[3])) << c.fuerza << " + " << c.perturbacion;
    EXPECT_EQ(banco.amortiguador.obtiene_alarma(), c.alarma) << c.fuerza << " + " << c.perturbacion;
    // Once raised it stays, with the force gone.
    banco.controlador.ofrece(0.0f);
    banco.perturbacion.ofrece(0.0f);
    for (int n = 2; n <= 4; ++n)
      EXPECT_EQ(banco.periodo().alarma, c.alarma ? 1 : 0) << c.fuerza << " + " << c.perturbacion << ", " << n;
  }
}

TEST(ModelsAmortiguador, ValoresPorDefecto) {
  struct Caso {
    float m1, m2, limite_separacion, limite_fuerza, saturacion;
    float masa_1, masa_2, separacion, fuerza, saturada;
  };
  const Caso casos[] = {
      {M1, M2, 0, -5, -10000, M1, M2, 1000, 1000000, 10000},
      {M1, M2, -1, 0, 10000, M1, M2, 1000, 1000000, 10000},
      {M1, M2, 0.5f, 2, 0, M1, M2, 0.5f, 2, 0},
      {0, M2, 1, 9900, 10000, 1, M2, 1, 9900, 10000},
      {M1, -20, 1, 9900, 10000, M1, 1, 1, 9900, 10000},
  };
  for (const Caso& c : casos) {
    const Amortiguador_visible a(500, 1, c.m1, c.m2, K, KT, C, 0, 0, 0, 0, c.limite_separacion,
                                 c.limite_fuerza, c.saturacion);
    EXPECT_EQ(a.masa_1(), c.masa_1) << c.m1;
    EXPECT_EQ(a.masa_2(), c.masa_2) << c.m2;
    EXPECT_EQ(a.separacion(), c.separacion) << c.limite_separacion;
    EXPECT_EQ(a.fuerza(), c.fuerza) << c.limite_fuerza;
    EXPECT_EQ(a.saturada(), c.saturada) << c.saturacion;
    // A mass replaced by 1 still leaves its row of A at zero.
    const Matriz4 A = matriz(c.m1, c.m2);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(a.A()[i][j], A[i][j]) << c.m1 << ", " << c.m2 << ": " << i << j;
  }
}

TEST(ModelsAmortiguador, SinMasaElChasisCaeLibre) {
  // Row 2 of A is zero and b divides by 1: the chassis speed is (S - 9.8) t, which
  // RK4 integrates exactly up to rounding.
  Parametros p;
  p.m1 = 0;
  p.limite_separacion = 1000;
  Banco banco(p);
  banco.perturbacion.ofrece(4.8f);
  plantilla_datos_amortiguador r;
  for (int n = 1; n <= 102; ++n) r = banco.periodo();
  EXPECT_EQ(banco.amortiguador.b()[2], static_cast<float>(4.8f - G));
  // Offered at period 102: the state after 100 steps.
  const double t = 100 * H;
  EXPECT_NEAR(r.posicion_chasis, 0.5 * (double(4.8f) - G) * t * t, 1e-6);  // 100 roundings of 0.1
}

TEST(ModelsAmortiguador, EscalonDeCalzada) {
  // The top of the road triangle of the suspension programs.
  Banco banco;
  banco.calzada.ofrece(0.4f);
  const std::vector<Estado> x = referencia(matriz(M1, M2), terminos(0, 0.4f, M1, M2), {0, 0, 0, 0}, 1000);
  std::vector<plantilla_datos_amortiguador> r(5001);
  for (int n = 1; n <= 5000; ++n) r[n] = banco.periodo();
  EXPECT_EQ(banco.amortiguador.b()[3], static_cast<float>((double(KT) * double(0.4f)) / M2 - G));
  EXPECT_EQ(r[2].posicion_rueda, 0.0f);
  EXPECT_GT(r[3].posicion_rueda, 0.005f);
  for (int n : {3, 4, 50, 200, 1000}) espera_cerca(r[n], x[n - 2], n);
  const double rueda = double(0.4f) - (double(M1) + M2) * G / KT, chasis = rueda - double(M1) * G / K;
  EXPECT_NEAR(r[5000].posicion_chasis, chasis, 1e-5);
  EXPECT_NEAR(r[5000].posicion_rueda, rueda, 1e-5);
}

TEST(ModelsAmortiguador, ValoresInicialesEnLosPrimerosRegistros) {
  // Built over dirty memory: the padding that crosses the queue must still be 0.
  alignas(Amortiguador) unsigned char memoria[sizeof(Amortiguador)];
  std::memset(memoria, 0xAA, sizeof memoria);
  Amortiguador* a = new (memoria) Amortiguador(500, 1, M1, M2, K, KT, C, 0.1f, 0, 500, 0.1f, 1, 9900, 10000);
  {
    Extremo controlador(-1, 4, 12);
    Enlace enlace(*a, 1, controlador);
    controlador.modificar_solo_lectura(1, true);
    // Nothing arrives: the first step takes the initial force and road level.
    const std::vector<Estado> x =
        referencia(matriz(M1, M2), terminos(500, 0.1f, M1, M2), {double(0.1f), 0, 0, 0}, 1);
    for (int n = 1; n <= 3; ++n) {
      a->actualiza();
      controlador.actualiza();
      const plantilla_datos_amortiguador r = controlador.recibido<plantilla_datos_amortiguador>();
      if (n < 3) {
        EXPECT_EQ(r.posicion_chasis, 0.1f) << n;
        EXPECT_EQ(r.posicion_rueda, 0.0f) << n;
      } else {
        espera_cerca(r, x[1], n);  // the first step started from it
      }
      EXPECT_EQ(std::vector<unsigned char>(controlador.entra.begin() + 8, controlador.entra.begin() + 12),
                std::vector<unsigned char>(4, 0))
          << n;
    }
  }
  a->~Amortiguador();
}

}  // namespace
