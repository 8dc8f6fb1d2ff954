#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "apoyo/extremo.h"
#include "core/conector.h"
#include "models/combinacion_lineal.h"
#include "models/constante.h"
#include "models/funciones_periodicas.h"
#include "models/motorcc.h"

namespace {

// ------------------------------------------------------------ Constante

struct CasoConstante {
  float valor, limite1, limite2, ofrecido;
};

TEST(ModelsConstante, OfreceElValorAcotadoPorSusLimites) {
  const CasoConstante casos[] = {
      {100, -1000, 1000, 100}, {0, 100, -100, 0}, {5, 0, 1, 1},     {-5, 0, 1, 0},
      {5, 1, 0, 1},            {-5, 1, 0, 0},     {-3, 2, 2, 2},    {3, 2, 2, 2},
      {1, 0, 1, 1},            {0, 0, 1, 0},
  };
  for (const CasoConstante& c : casos) {
    Constante constante(1, 1, c.valor, c.limite1, c.limite2);
    Extremo lector = sumidero();
    Enlace enlace(constante, 1, lector);
    for (int periodo = 0; periodo < 2; ++periodo) {
      constante.actualiza();
      lector.actualiza();
      EXPECT_EQ(lector.recibido<float>(), c.ofrecido)
          << "valor " << c.valor << " limites " << c.limite1 << ", " << c.limite2;
    }
  }
}

TEST(ModelsConstante, UnNaNPasaLasDosPruebasYSeQueda) {
  Constante constante(1, 1, std::numeric_limits<float>::quiet_NaN(), 0, 1);
  Extremo lector = sumidero();
  Enlace enlace(constante, 1, lector);
  constante.actualiza();
  lector.actualiza();
  EXPECT_TRUE(std::isnan(lector.recibido<float>()));
}

// ---------------------------------------------------------- Combinacion

// Drives x and y in, reads a·x + b·y out; returns what each period offered.
std::vector<float> combina(float a, float b, const std::vector<std::array<float, 2>>& entradas,
                           bool con_y = true) {
  Combinacion combinacion(5, 1, a, b);
  Extremo x = fuente(), y = fuente(), salida = sumidero();
  Enlace ex(combinacion, 1, x), ey(combinacion, 2, y), es(combinacion, 3, salida);
  std::vector<float> ofrecidos;
  for (const std::array<float, 2>& entrada : entradas) {
    x.ofrece(entrada[0]);
    y.ofrece(entrada[1]);
    x.actualiza();
    if (con_y) y.actualiza();
    combinacion.actualiza();
    salida.actualiza();
    ofrecidos.push_back(salida.recibido<float>());
  }
  return ofrecidos;
}

TEST(ModelsCombinacion, LaSalidaVaUnPeriodoDetrasDeSusEntradas) {
  // Inputs start at 0; what arrives in period n goes out in period n+1.
  EXPECT_EQ(combina(2, -0.5f, {{1.5f, 3}, {1.5f, 3}, {4, 8}, {4, 8}}),
            (std::vector<float>{0, 1.5f, 1.5f, 4}));
  // Only x delivered so far: y is still its start value.
  EXPECT_EQ(combina(2, 7, {{1.5f, 3}, {1.5f, 3}}, false), (std::vector<float>{0, 3}));
}

TEST(ModelsCombinacion, SeEvaluaEnDobleYSeRedondeaUnaVez) {
  // a·x = 1 + 2^-11 + 2^-24 is a tie in float: a float product would round it away
  // and the sum with b·y = -(1 + 2^-11) would cancel to 0.
  const float a = 1.0f + std::ldexp(1.0f, -12);
  const float y = 1.0f + std::ldexp(1.0f, -11);
  EXPECT_EQ(combina(a, -1, {{a, y}, {a, y}})[1], std::ldexp(1.0f, -24));
  EXPECT_EQ(combina(1, 1, {{0.044f, 0.05f}, {0.044f, 0.05f}})[1], 0.094f);
}

// ------------------------------------------------------------ Periodica

// A Periodica whose pending change the test writes the way its screen does.
class Periodica_prueba : public Periodica {
 public:
  using Periodica::Periodica;
  void pide(tipo_funcion forma, unsigned ascendente, unsigned descendente) {
    funcion_pendiente = forma;
    cuenta_ascendente_pendiente = ascendente;
    cuenta_descendente_pendiente = descendente;
    cambio_pendiente.store(true);
  }
  void pide_valores(float superior, float inferior) {
    valor_superior_pendiente = superior;
    valor_inferior_pendiente = inferior;
    cambio_pendiente.store(true);
  }
  float muestra() const { return dato_salida; }
};

struct Generador {
  Generador(tipo_funcion forma, unsigned ascendente, unsigned descendente, float valor1, float valor2)
      : periodica(100, 1, forma, ascendente, descendente, valor1, valor2), enlace(periodica, 1, lector) {}
  std::vector<float> muestras(int n) {
    std::vector<float> salida;
    for (int i = 0; i < n; ++i) {
      periodica.actualiza();
      lector.actualiza();
      salida.push_back(lector.recibido<float>());
    }
    return salida;
  }
  Periodica_prueba periodica;
  Extremo lector = sumidero();
  Enlace enlace;
};

TEST(ModelsPeriodica, FormasDeOnda) {
  struct Caso {
    tipo_funcion forma;
    std::vector<float> muestras;
  };
  // Counts 4 and 2 between 0 and 1, given high first: triangle steps of 1/4 up
  // and 1/2 down, exact in float.
  const Caso casos[] = {
      {TRIANGULAR, {0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0}},
      {CUADRADA, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0}},
      {CUADRADA_INVERSA, {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}},
      {static_cast<tipo_funcion>(7), {0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0}},
  };
  for (const Caso& c : casos) {
    Generador g(c.forma, 4, 2, 1, 0);
    EXPECT_EQ(g.muestras(13), c.muestras) << "forma " << c.forma;
  }
}

TEST(ModelsPeriodica, TriangularDeLaCalzada) {
  // Steps of the float nearest 0.8000000119 / 300; the ramps meet the limits at the
  // first sample of each phase.
  Generador g(TRIANGULAR, 300, 300, -0.4f, 0.4f);
  const std::vector<float> s = g.muestras(601);
  EXPECT_EQ(s[0], -0.4f);
  EXPECT_EQ(s[1], -0.39733335f);
  EXPECT_EQ(s[2], -0.39466667f);
  EXPECT_EQ(s[299], 0.39733332f);
  EXPECT_EQ(s[300], 0.4f);
  EXPECT_EQ(s[301], 0.39733335f);
  EXPECT_EQ(s[599], -0.39733332f);
  EXPECT_EQ(s[600], -0.4f);
  for (int k = 0; k < 600; ++k) {
    const double exacto = k < 300 ? -0.4 + k * 0.8 / 300 : 0.4 - (k - 300) * 0.8 / 300;
    EXPECT_NEAR(s[k], exacto, 1e-6) << "muestra " << k;  // float steps drift well below 1e-6
  }
}

TEST(ModelsPeriodica, UnCambioDeCuentaAMitadDeFaseConservaLaProporcion) {
  struct Caso {
    const char* nombre;
    tipo_funcion forma;
    unsigned ascendente, descendente;
    int antes;
    tipo_funcion nueva_forma;
    unsigned nueva_ascendente, nueva_descendente;
    std::vector<float> despues;
  };
  const Caso casos[] = {
      // Ascending counter 2 of 4 becomes 4 of 8; the ramp goes on with steps of 1/8.
      {"triangular, subida alargada", TRIANGULAR, 4, 4, 2, TRIANGULAR, 8, 4,
       {0.5f, 0.625f, 0.75f, 0.875f, 1, 0.75f, 0.5f, 0.25f, 0, 0.125f}},
      // Descending counter 2 of 4 becomes 1 of 2.
      {"cuadrada, bajada acortada", CUADRADA, 2, 4, 4, CUADRADA, 2, 2, {1, 0, 0, 1, 1, 0}},
      // Ascending counter 3 of 4 becomes 1 of 2 (floor of 1.5).
      {"cuadrada inversa, subida acortada", CUADRADA_INVERSA, 4, 2, 3, CUADRADA_INVERSA, 2, 2,
       {1, 0, 0, 1, 1, 0}},
      // Triangle to square in the descending phase: the upper value until it ends.
      {"triangular a cuadrada bajando", TRIANGULAR, 2, 4, 4, CUADRADA, 2, 4, {1, 1, 0, 0, 1, 1, 1, 1, 0}},
  };
  for (const Caso& c : casos) {
    Generador g(c.forma, c.ascendente, c.descendente, 0, 1);
    g.muestras(c.antes);
    g.periodica.pide(c.nueva_forma, c.nueva_ascendente, c.nueva_descendente);
    EXPECT_EQ(g.muestras(static_cast<int>(c.despues.size())), c.despues) << c.nombre;
  }
}

TEST(ModelsPeriodica, ReescalaElContadorDeLaCalzada) {
  // Counter 150 of 200 becomes 225 of 300, or 75 of 100: either way the ramp from 0
  // to 200 resumes at 150, with the new step.
  for (const unsigned nueva : {300u, 100u}) {
    Generador g(TRIANGULAR, 200, 200, 0, 200);
    g.muestras(150);
    g.periodica.pide(TRIANGULAR, nueva, 200);
    const std::vector<float> s = g.muestras(2);
    EXPECT_FLOAT_EQ(s[0], 150) << nueva;
    EXPECT_NEAR(s[1] - s[0], 200.0 / nueva, 1e-4) << nueva;  // an ulp of 150 is 1.5e-5
  }
}

TEST(ModelsPeriodica, RechazadaPorElConstructorNoTienePuertoPeroSigueDefinida) {
  struct Caso {
    unsigned ascendente, descendente;
    float valor1, valor2;
  };
  for (const Caso c : {Caso{200, 0, 0, 400}, Caso{0, 200, 0, 400}, Caso{200, 200, 1, 1}}) {
    Periodica_prueba p(100, 1, CUADRADA, c.ascendente, c.descendente, c.valor1, c.valor2);
    Conector conector(1);
    EXPECT_EQ(p.conectar(&conector, 1), 2);
    // Started or edited, it divides only by its counts in force, which are 1.
    for (int i = 0; i < 3; ++i) {
      p.actualiza();
      EXPECT_EQ(p.muestra(), 0.0f);
    }
    p.pide_valores(1, 0);
    p.pide(TRIANGULAR, 2, 2);
    std::vector<float> s;
    for (int i = 0; i < 5; ++i) {
      p.actualiza();
      s.push_back(p.muestra());
    }
    // Three periods left it at the start of a descending phase.
    EXPECT_EQ(s, (std::vector<float>{1, 0.5f, 0, 0.5f, 1}));
  }
}

// -------------------------------------------------------------- MotorCC

// The motor of the motor programs: R 10, L 0.1, Ke 0.3, Kt 220, J 30, B 1.9, at rest.
const float R = 10, L = 0.1f, KE = 0.3f, KT = 220, J = 30, B = 1.9f, LIMITE = 20;

struct Estado {
  double corriente, velocidad, angulo;
};

// The motor's equations, integrated independently of the device: classic RK4 in
// double with the float period, the voltage and torque applied from the first step.
std::vector<Estado> referencia(double tension, double par, int pasos) {
  const double h = static_cast<double>(1.0f / 500.0f);
  auto derivada = [&](const Estado& x) {
    return Estado{(tension - double(R) * x.corriente - double(KE) * x.velocidad) / double(L),
                  (double(KT) * x.corriente - double(B) * x.velocidad - par) / double(J), x.velocidad};
  };
  auto mas = [](const Estado& x, double f, const Estado& k) {
    return Estado{x.corriente + f * k.corriente, x.velocidad + f * k.velocidad, x.angulo + f * k.angulo};
  };
  std::vector<Estado> x{{0, 0, 0}};
  for (int n = 0; n < pasos; ++n) {
    const Estado k1 = derivada(x.back());
    const Estado k2 = derivada(mas(x.back(), h / 2, k1));
    const Estado k3 = derivada(mas(x.back(), h / 2, k2));
    const Estado k4 = derivada(mas(x.back(), h, k3));
    Estado s = mas(mas(k1, 2, k2), 2, k3);
    s = mas(s, 1, k4);
    x.push_back(mas(x.back(), h / 6, s));
  }
  return x;
}

// A motor at 500 Hz with a controller's end on port 1 and sources on ports 2 and 3.
struct Banco {
  Banco()
      : motor(500, 2103, R, L, KE, KT, J, B, 0, 0, 0, 0, 0, LIMITE),
        e1(motor, 1, controlador),
        e2(motor, 2, par),
        e3(motor, 3, tension) {}
  // One period: the sources offer, the motor steps, the controller reads.
  plantilla_datos_motorcc periodo() {
    par.actualiza();
    tension.actualiza();
    motor.actualiza();
    controlador.actualiza();
    return controlador.recibido<plantilla_datos_motorcc>();
  }
  MotorCC motor;
  Extremo controlador{-3, 4, 16}, par = fuente(), tension = fuente();
  Enlace e1, e2, e3;
};

void espera_cerca(const plantilla_datos_motorcc& r, const Estado& x, int periodo) {
  // The device rounds its state and its four slopes to float every period (2^-24
  // relative each) and the model is stable, so its drift from the double reference
  // grows at most linearly: 4·n·2^-24 relative after n periods leaves room for it.
  const double tol = 4.0 * periodo * std::ldexp(1.0, -24);
  EXPECT_NEAR(r.corriente, x.corriente, tol * std::fabs(x.corriente)) << "periodo " << periodo;
  EXPECT_NEAR(r.velocidad, x.velocidad, tol * std::fabs(x.velocidad)) << "periodo " << periodo;
  EXPECT_NEAR(r.angulo, x.angulo, tol * std::fabs(x.angulo)) << "periodo " << periodo;
}

TEST(ModelsMotorCC, MatrizEnPrecisionSimple) {
  struct Motor_visible : MotorCC {
    using MotorCC::MotorCC;
    const Matriz& A() const { return matriz_asociada; }
  } m(500, 1, R, L, KE, KT, J, B, 0, 0, 0, 0, 0, LIMITE);
  EXPECT_EQ(m.A(), (Continuo<float>::Matriz{{-100, -3, 0}, {7.3333335f, -0.063333333f, 0}, {0, 1, 0}}));
}

TEST(ModelsMotorCC, RespuestaAUnEscalonDeCienVoltios) {
  Banco banco;
  banco.controlador.modificar_solo_lectura(1, true);
  banco.tension.ofrece(100.0f);
  const std::vector<Estado> x = referencia(100, 0, 101);
  std::vector<plantilla_datos_motorcc> ofrecido(103);
  for (int n = 1; n <= 102; ++n) ofrecido[n] = banco.periodo();
  // The voltage taken at the exchange of period 1 moves the state of period 1's
  // step, published at the end of period 2 and offered at the exchange of period 3.
  for (int n : {1, 2}) {
    EXPECT_EQ(ofrecido[n].velocidad, 0.0f);
    EXPECT_EQ(ofrecido[n].corriente, 0.0f);
  }
  EXPECT_GT(ofrecido[3].corriente, 1.0f);
  // Published at the end of period p, offered at p + 1: the state of p - 1 steps.
  for (int p : {2, 3, 11, 101}) espera_cerca(ofrecido[p + 1], x[p - 1], p);
  for (int n = 1; n <= 102; ++n) EXPECT_EQ(ofrecido[n].alarma, 0) << n;
}

TEST(ModelsMotorCC, ElParDeCargaFrena) {
  // The square-wave load torque of the motor programs, 400, against 100 V: it enters
  // b as -400/30, braking the motor.
  Banco banco;
  banco.controlador.modificar_solo_lectura(1, true);
  banco.tension.ofrece(100.0f);
  banco.par.ofrece(400.0f);
  const std::vector<Estado> x = referencia(100, 400, 100);
  plantilla_datos_motorcc r;
  for (int n = 1; n <= 102; ++n) {
    r = banco.periodo();
    if (n == 12) espera_cerca(r, x[10], 11);
  }
  espera_cerca(r, x[100], 101);
}

TEST(ModelsMotorCC, SeAsientaDondeAxMasBEsCero) {
  Banco banco;
  banco.controlador.modificar_solo_lectura(1, true);
  banco.tension.ofrece(100.0f);
  plantilla_datos_motorcc r;
  // 40 s: the slow mode (time constant 3.5 s) keeps e^-11 of the step, 2e-5 relative.
  for (int n = 0; n < 20000; ++n) r = banco.periodo();
  // V = R i + Ke w and Kt i = B w: w = V / (R B / Kt + Ke), i = B w / Kt.
  const double w = 100 / (double(R) * double(B) / double(KT) + double(KE));
  const double i = double(B) * w / double(KT);
  // Float storage stalls the approach once a period's change of the speed is below
  // half an ulp of 258 (1.5e-5): with the slow rate 0.28/s and h = 0.002 that is
  // about 0.03 rad/s short of the balance, and 1e-3 A for the current.
  EXPECT_NEAR(r.velocidad, w, 0.1);
  EXPECT_NEAR(r.corriente, i, 0.003);
  EXPECT_NEAR(w, 258.8, 0.05);
  EXPECT_NEAR(i, 2.24, 0.005);
}

TEST(ModelsMotorCC, ElPuerto3GanaAlPuerto1EnUnMismoIntercambio) {
  struct Caso {
    bool por_1, por_3;
    double tension;
  };
  for (const Caso c : {Caso{true, false, 50}, Caso{false, true, 100}, Caso{true, true, 100}}) {
    Banco banco;
    if (c.por_1) {
      banco.controlador.ofrece(50.0f);
    } else {
      banco.controlador.modificar_solo_lectura(1, true);
    }
    banco.tension.ofrece(100.0f);
    if (!c.por_3) banco.tension.modificar_solo_lectura(1, true);
    banco.controlador.actualiza();  // so that its command too waits for period 1
    const std::vector<Estado> x = referencia(c.tension, 0, 10);
    plantilla_datos_motorcc r;
    for (int n = 1; n <= 12; ++n) r = banco.periodo();
    espera_cerca(r, x[10], 11);
  }
}

// Either way round: the limit is on the current's magnitude.
TEST(ModelsMotorCC, LaAlarmaDeCorrienteQuedaEnclavada) {
  for (const float tension : {300.0f, -300.0f}) {
    SCOPED_TRACE(tension);
    Banco banco;
    banco.controlador.modificar_solo_lectura(1, true);
    banco.tension.ofrece(tension);
    const std::vector<Estado> x = referencia(tension, 0, 2000);
    // The alarm is tested on the published current: in period n that is x[n - 1].
    int primero = 1;
    while (std::fabs(x[primero - 1].corriente) <= LIMITE) ++primero;
    ASSERT_GT(std::fabs(x[primero - 1].corriente) - LIMITE, 1e-3);  // well clear of the rounding
    ASSERT_GT(LIMITE - std::fabs(x[primero - 2].corriente), 1e-3);
    // It stays raised after the current has fallen back below the limit.
    int ultimo = primero;
    while (std::fabs(x[ultimo - 1].corriente) > LIMITE) ++ultimo;
    ASSERT_LT(ultimo + 10, 2000);
    for (int n = 1; n <= ultimo + 10; ++n) {
      const plantilla_datos_motorcc r = banco.periodo();
      EXPECT_EQ(banco.motor.obtiene_alarma(), n >= primero) << n;
      // The record of period n is offered at n + 1.
      EXPECT_EQ(r.alarma, n >= primero + 1 ? 1 : 0) << n;
    }
  }
}

TEST(ModelsMotorCC, UnPrimerRegistroConVelocidadInicial) {
  // Built over dirty memory: the padding that crosses the queue must still be 0.
  alignas(MotorCC) unsigned char memoria[sizeof(MotorCC)];
  std::memset(memoria, 0xAA, sizeof memoria);
  MotorCC* motor = new (memoria) MotorCC(500, 1, R, L, KE, KT, J, B, 0, 0, 5, 0, 0, LIMITE);
  {
    Extremo controlador(-3, 4, 16);
    Enlace enlace(*motor, 1, controlador);
    controlador.modificar_solo_lectura(1, true);
    for (int n = 1; n <= 2; ++n) {
      motor->actualiza();
      controlador.actualiza();
      const plantilla_datos_motorcc r = controlador.recibido<plantilla_datos_motorcc>();
      EXPECT_EQ(r.velocidad, 5.0f) << n;
      EXPECT_EQ(r.angulo, 0.0f) << n;
      EXPECT_EQ(r.corriente, 0.0f) << n;
      EXPECT_EQ(std::vector<unsigned char>(controlador.entra.begin() + 12, controlador.entra.begin() + 16),
                std::vector<unsigned char>(4, 0))
          << n;
    }
  }
  motor->~MotorCC();
}

TEST(ModelsMotorCC, SinInductanciaOInerciaSuEcuacionQuedaQuieta) {
  struct Caso {
    float inductancia, inercia;
  };
  for (const Caso c : {Caso{0, J}, Caso{L, 0}}) {
    MotorCC motor(500, 1, R, c.inductancia, KE, KT, c.inercia, B, 100, 1, 5, 0, 400, LIMITE);
    Extremo controlador(-3, 4, 16);
    Enlace enlace(motor, 1, controlador);
    controlador.modificar_solo_lectura(1, true);
    plantilla_datos_motorcc r;
    for (int n = 0; n < 50; ++n) {
      motor.actualiza();
      controlador.actualiza();
      r = controlador.recibido<plantilla_datos_motorcc>();
    }
    EXPECT_TRUE(std::isfinite(r.corriente) && std::isfinite(r.velocidad) && std::isfinite(r.angulo));
    if (c.inductancia == 0) {
      EXPECT_EQ(r.corriente, 1.0f);
    } else {
      EXPECT_EQ(r.velocidad, 5.0f);
    }
  }
}

}  // namespace
