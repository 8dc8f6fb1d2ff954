#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "apoyo/extremo.h"
#include "apoyo/hilos.h"
#include "models/carro_motorizado.h"

namespace {

// The track of the cart programs.
const float RADIO = 0.001f, MASA = 50, DETECTOR = 0.15f, FIN = 0.2f;

// ------------------------------------------------------------ reference

// The fixed motor of the cart, from the float constants it is built with.
const double R = 10, L = double(0.1f), KE = double(0.3f), KT = 220, J = 30, B = double(1.9f), LIMITE = 50;
const double H = double(1.0f / 500.0f);

struct Pista {
  float radio, masa, detector_derecho, fin_derecho, detector_izquierdo, fin_izquierdo, inicial;
};
const Pista pista_programas = {RADIO, MASA, DETECTOR, FIN, -DETECTOR, -FIN, 0};

struct Estado {
  double corriente, velocidad, angulo;
};

struct Salida {
  double posicion, velocidad, corriente;
  int derecho, izquierdo, alarma;
};

// The cart in double, stepped in the order of its period: the motor's Runge-Kutta
// step with the voltage and load torque of the previous period, then the end stops
// or the friction from the stored state, the record, the voltage for the next step.
// margen keeps how close any decision came to its threshold. For tracks of
// positive radius and mass.
class Referencia {
 public:
  explicit Referencia(const Pista& p)
      : r(p.radio), masa(p.masa), pista(p), inicial(p.inicial) {
    if (inicial > p.fin_derecho) inicial = p.fin_derecho;
    if (inicial < p.fin_izquierdo) inicial = p.fin_izquierdo;
    angulo_max = static_cast<float>((double(p.fin_derecho) - inicial) / r);
    angulo_min = static_cast<float>((double(p.fin_izquierdo) - inicial) / r);
  }

  Salida paso(double tension, double coef) {
    Estado x = rk4();
    if (!alarma) {
      decide(std::fabs(s.corriente), LIMITE);
      alarma = std::fabs(s.corriente) > LIMITE;
    }
    const double par_motor = KT * s.corriente;
    if (tension >= 0) decide(s.angulo, angulo_max);
    if (tension <= 0) decide(s.angulo, angulo_min);
    if (tension >= 0 && s.angulo >= angulo_max) {
      x.angulo = angulo_max;
      x.velocidad = 0;
      par_carga = par_motor;
    } else if (tension <= 0 && s.angulo <= angulo_min) {
      x.angulo = angulo_min;
      x.velocidad = 0;
      par_carga = par_motor;
    } else {
      const double neto = par_motor - B * s.velocidad;
      const double rozamiento = 9.8 * masa * std::fabs(coef);
      if (x.velocidad == 0) {
        par_carga = rozamiento <= std::fabs(par_motor) ? (neto > 0 ? rozamiento : -rozamiento) : neto;
      } else {
        decide(x.velocidad, 0);
        par_carga = x.velocidad > 0 ? rozamiento : -rozamiento;
      }
    }
    const double posicion = r * x.angulo + inicial;
    decide(posicion, pista.detector_derecho);
    decide(posicion, pista.detector_izquierdo);
    const int derecho = posicion >= pista.detector_derecho;
    const Salida salida = {posicion, r * x.velocidad, s.corriente, derecho,
                           !derecho && posicion <= pista.detector_izquierdo, alarma};
    tension_motor = tension;
    s = x;
    return salida;
  }

  Salida inicio() const {
    const int derecho = pista.inicial >= pista.detector_derecho;
    return {inicial, 0, 0, derecho, inicial <= pista.detector_izquierdo, 0};
  }

  double r, masa;
  float angulo_max, angulo_min;
  double margen = std::numeric_limits<double>::infinity();

 private:
  Estado derivada(const Estado& x) const {
    return {(tension_motor - R * x.corriente - KE * x.velocidad) / L,
            (KT * x.corriente - B * x.velocidad - par_carga) / J, x.velocidad};
  }
  static Estado mas(const Estado& x, double f, const Estado& k) {
    return {x.corriente + f * k.corriente, x.velocidad + f * k.velocidad, x.angulo + f * k.angulo};
  }
  Estado rk4() const {
    const Estado k1 = derivada(s);
    const Estado k2 = derivada(mas(s, H / 2, k1));
    const Estado k3 = derivada(mas(s, H / 2, k2));
    const Estado k4 = derivada(mas(s, H, k3));
    return mas(s, H / 6, mas(mas(mas(k1, 2, k2), 2, k3), 1, k4));
  }
  // An exact tie (a held end, a cart at rest on a detector) is exact in float too.
  void decide(double valor, double umbral) {
    if (valor == umbral) return;
    margen = std::min(margen, std::fabs(valor - umbral) / std::max(1.0, std::fabs(umbral)));
  }

  Pista pista;
  float inicial;
  Estado s{0, 0, 0};  // the stored state
  double tension_motor = 0, par_carga = 0;
  bool alarma = false;
};

// --------------------------------------------------------------- bench

// A cart at 500 Hz with far ends on its ports: 1 reads the motor's record, 4 is the
// controller's end, 5 the friction coefficient, 6 a local voltage. Ports 1 and 6
// deliver nothing unless asked.
struct Banco {
  explicit Banco(const Pista& p = pista_programas)
      : carro(500, 2503, p.radio, p.masa, p.detector_derecho, p.fin_derecho, p.detector_izquierdo, p.fin_izquierdo,
              p.inicial),
        e1(carro, 1, motor),
        e4(carro, 4, control),
        e5(carro, 5, rozamiento),
        e6(carro, 6, local) {
    motor.modificar_solo_lectura(1, true);
    local.modificar_solo_lectura(1, true);
  }
  // One period: the far ends offer, the cart steps, the far ends read what it offered.
  void periodo(float tension, float coef = 0, bool por_4 = true) {
    control.ofrece(tension);
    control.modificar_solo_lectura(1, !por_4);
    control.actualiza();
    rozamiento.ofrece(coef);
    rozamiento.actualiza();
    local.actualiza();
    carro.actualiza();
    motor.actualiza();
    control.modificar_solo_lectura(1, true);  // reads without offering again
    control.actualiza();
  }
  plantilla_datos_carro registro() const { return control.recibido<plantilla_datos_carro>(); }
  plantilla_datos_motorcc registro_motor() const { return motor.recibido<plantilla_datos_motorcc>(); }

  Carro carro;
  Extremo motor{-3, 4, 16}, control{-4, 4, 16}, rozamiento = fuente(), local = fuente();
  Enlace e1, e4, e5, e6;
};

// The record offered in period n is the one the reference published in period n - 1.
// The device rounds its state to float every period and the motor is stable, so
// its drift from the double reference grows at most linearly with the periods, on
// the scale of the largest value seen.
class Comparacion {
 public:
  void operator()(const plantilla_datos_carro& r, const Salida& s) {
    ++periodos;
    escala_posicion = std::max(escala_posicion, std::fabs(s.posicion));
    escala_velocidad = std::max(escala_velocidad, std::fabs(s.velocidad));
    escala_corriente = std::max(escala_corriente, std::fabs(s.corriente));
    const double tol = 2.0 * periodos * std::ldexp(1.0, -24);
    EXPECT_NEAR(r.posicion, s.posicion, tol * escala_posicion) << "periodo " << periodos;
    EXPECT_NEAR(r.velocidad, s.velocidad, tol * escala_velocidad) << "periodo " << periodos;
    EXPECT_NEAR(r.corriente, s.corriente, tol * escala_corriente) << "periodo " << periodos;
    EXPECT_EQ(r.detector_derecho, s.derecho) << "periodo " << periodos;
    EXPECT_EQ(r.detector_izquierdo, s.izquierdo) << "periodo " << periodos;
    EXPECT_EQ(r.alarma, s.alarma) << "periodo " << periodos;
  }

 private:
  int periodos = 0;
  double escala_posicion = 0, escala_velocidad = 0, escala_corriente = 0;
};

// ------------------------------------------------------------ construction

class Carro_visible : public Carro {
 public:
  using Carro::Carro;
  float r() const { return radio; }
  float m() const { return masa; }
  float inicial() const { return pos_inicial; }
  float maximo() const { return angulo_max; }
  float minimo() const { return angulo_min; }
};

TEST(ModelsCarro, Construccion) {
  struct Caso {
    float radio, masa, inicial;
    float radio_usado, masa_usada, inicial_usada, angulo_max, angulo_min;
    unsigned char derecho, izquierdo;
  } casos[] = {
      {0.001f, 50, 0, 0.001f, 50, 0, 200, -200, 0, 0},
      {0.001f, 50, 0.3f, 0.001f, 50, 0.2f, 0, -400, 1, 0},  // beyond the detector and the end
      {0.001f, 50, 0.17f, 0.001f, 50, 0.17f, 30, -370, 1, 0},
      {0.001f, 50, 0.15f, 0.001f, 50, 0.15f, 49.999996f, -350, 1, 0},  // at the detector counts
      {0.001f, 50, -0.15f, 0.001f, 50, -0.15f, 350, -49.999996f, 0, 1},
      {0.001f, 50, -0.3f, 0.001f, 50, -0.2f, 400, 0, 0, 1},
      {0, 50, 0, 1, 50, 0, 0.2f, -0.2f, 0, 0},
      {-0.001f, -50, 0, 0.001f, 50, 0, 200, -200, 0, 0},
  };
  for (const Caso& c : casos) {
    // Built over dirty memory: the unused byte that crosses the queue must still be 0.
    alignas(Carro_visible) unsigned char memoria[sizeof(Carro_visible)];
    std::memset(memoria, 0xAA, sizeof memoria);
    Carro_visible* carro =
        new (memoria) Carro_visible(500, 1, c.radio, c.masa, DETECTOR, FIN, -DETECTOR, -FIN, c.inicial);
    EXPECT_EQ(carro->r(), c.radio_usado) << c.radio << " " << c.inicial;
    EXPECT_EQ(carro->m(), c.masa_usada) << c.radio << " " << c.inicial;
    EXPECT_EQ(carro->inicial(), c.inicial_usada) << c.radio << " " << c.inicial;
    EXPECT_EQ(carro->maximo(), c.angulo_max) << c.radio << " " << c.inicial;
    EXPECT_EQ(carro->minimo(), c.angulo_min) << c.radio << " " << c.inicial;
    {
      Extremo control(-4, 4, 16);
      Enlace enlace(*carro, 4, control);
      control.modificar_solo_lectura(1, true);
      carro->actualiza();
      control.actualiza();
      plantilla_datos_carro esperado;
      esperado.posicion = c.inicial_usada;
      esperado.detector_derecho = c.derecho;
      esperado.detector_izquierdo = c.izquierdo;
      EXPECT_EQ(std::memcmp(control.entra.data(), &esperado, sizeof esperado), 0) << c.radio << " " << c.inicial;
    }
    carro->~Carro_visible();
  }
}

// ------------------------------------------------------------ friction

// At rest with no voltage the step leaves the speed exactly 0 and the motor's
// torque 0, so the friction is beaten by nothing and the load torque is that 0:
// the cart stays put, and the detectors hold at their equality.
TEST(ModelsCarro, QuietoConRozamientoYSinTension) {
  struct Caso {
    float inicial, coef;
    unsigned char derecho, izquierdo;
  } casos[] = {{0, 1.0f, 0, 0}, {DETECTOR, 2.5f, 1, 0}, {-DETECTOR, 0.9f, 0, 1}};
  for (const Caso& c : casos) {
    Banco banco({RADIO, MASA, DETECTOR, FIN, -DETECTOR, -FIN, c.inicial});
    for (int n = 1; n <= 200; ++n) {
      banco.periodo(0, c.coef);
      plantilla_datos_carro esperado;
      esperado.posicion = c.inicial;
      esperado.detector_derecho = c.derecho;
      esperado.detector_izquierdo = c.izquierdo;
      const plantilla_datos_carro r = banco.registro();
      ASSERT_EQ(std::memcmp(&r, &esperado, sizeof r), 0) << "periodo " << n << " inicial " << c.inicial;
      const plantilla_datos_motorcc m = banco.registro_motor();
      ASSERT_EQ(m.velocidad, 0.0f) << n;
      ASSERT_EQ(m.angulo, 0.0f) << n;
    }
  }
}

// Only an exact 0 is standing still. From rest a small voltage gives the first
// moving step a speed of a few µrad/s; the friction then opposes it at its full
// size, where the rule for a cart at rest would let the motor's torque through.
TEST(ModelsCarro, UnaVelocidadMinimaYaEsMovimiento) {
  const float tension = 0.05f, coef = 1.0f;
  Banco banco;
  Referencia ref(pista_programas);
  Comparacion compara;
  Salida anterior = ref.inicio();
  for (int n = 1; n <= 12; ++n) {
    banco.periodo(tension, coef);
    compara(banco.registro(), anterior);
    anterior = ref.paso(tension, coef);
    if (n == 2) {
      EXPECT_GT(anterior.velocidad, 0);
      EXPECT_LT(anterior.velocidad, RADIO * 1e-5) << "slower than the test means";
    }
  }
  EXPECT_GT(ref.margen, 1e-6) << "a decision too close to call in float";
}

// A track whose detectors overlap, the left one at 0.1 right of the right one at
// 0.05: construction sets each byte on its own test, the period step tests the
// right detector first and then clears the left one.
TEST(ModelsCarro, DetectoresSolapados) {
  struct Caso {
    float inicial;
    unsigned char derecho_inicial, izquierdo_inicial, derecho, izquierdo;
  } casos[] = {{0.07f, 1, 1, 1, 0}, {0.03f, 0, 1, 0, 1}, {0.12f, 1, 0, 1, 0}};
  for (const Caso& c : casos) {
    Banco banco({RADIO, MASA, 0.05f, FIN, 0.1f, -FIN, c.inicial});
    banco.periodo(0);
    EXPECT_EQ(banco.registro().detector_derecho, c.derecho_inicial) << c.inicial;
    EXPECT_EQ(banco.registro().detector_izquierdo, c.izquierdo_inicial) << c.inicial;
    for (int n = 2; n <= 4; ++n) {
      banco.periodo(0);
      EXPECT_EQ(banco.registro().posicion, c.inicial) << c.inicial << ", " << n;
      EXPECT_EQ(banco.registro().detector_derecho, c.derecho) << c.inicial << ", " << n;
      EXPECT_EQ(banco.registro().detector_izquierdo, c.izquierdo) << c.inicial << ", " << n;
    }
  }
}

// ------------------------------------------------------------ end stops

// Driven into an end: one published position past it, then held at the end at
// rest with the detector set, held still by a voltage of 0 and of -0.0, released
// by a voltage away from it. Every record against the reference.
TEST(ModelsCarro, TopeDeFinal) {
  struct Caso {
    float sentido, coef;
  } casos[] = {{1, 1.0f}, {-1, -0.9f}};  // the friction takes the coefficient's magnitude
  for (const auto [sentido, coef] : casos) {
    Banco banco;
    Referencia ref(pista_programas);
    Comparacion compara;
    Salida anterior = ref.inicio();
    const float fin = static_cast<float>(ref.r * (sentido > 0 ? ref.angulo_max : ref.angulo_min));
    auto periodo = [&](float tension) {
      banco.periodo(tension, coef);
      compara(banco.registro(), anterior);
      anterior = ref.paso(tension, coef);
      return banco.registro();
    };
    auto detector = [&](const plantilla_datos_carro& r) {
      return sentido > 0 ? r.detector_derecho : r.detector_izquierdo;
    };
    int pasados = 0, sujetos = 0;
    for (int n = 0; n < 4000 && sujetos < 20; ++n) {
      const plantilla_datos_carro r = periodo(sentido * 60);
      if (sentido * r.posicion > FIN) ++pasados;
      if (r.posicion == fin && r.velocidad == 0) ++sujetos;
    }
    ASSERT_EQ(sujetos, 20) << sentido;
    EXPECT_EQ(pasados, 1) << sentido;
    for (const float sujeta : {sentido * 60, 0.0f, -0.0f}) {
      for (int n = 0; n < 10; ++n) {
        const plantilla_datos_carro r = periodo(sujeta);
        EXPECT_EQ(r.posicion, fin) << sentido << " " << sujeta;
        EXPECT_EQ(r.velocidad, 0.0f) << sentido << " " << sujeta;
        EXPECT_EQ(detector(r), 1) << sentido;
      }
    }
    int n = 0;
    while (n < 4000 && detector(periodo(-sentido * 60)) != 0) ++n;
    EXPECT_LT(n, 4000) << "released, it leaves the detector behind " << sentido;
    // The device's position keeps within 2e-7 m of the reference on this run.
    EXPECT_GT(ref.margen, 1e-6) << "a decision too close to call in float";
  }
}

// ------------------------------------------------------------ alarm and ports

// Byte 14 copies the motor's alarm byte of the same period: the two records show
// it set from the same exchange on, and it stays after the current falls back.
TEST(ModelsCarro, AlarmaALaParQueLaDelMotor) {
  const Pista larga = {RADIO, MASA, 900, 1000, -900, -1000, 0};
  Banco banco(larga);
  Referencia ref(larga);
  Comparacion compara;
  Salida anterior = ref.inicio();
  int primero = 0, ultimo = 0;
  for (int n = 1; n <= 2000; ++n) {
    banco.periodo(600);
    const plantilla_datos_carro r = banco.registro();
    compara(r, anterior);
    EXPECT_EQ(r.alarma, banco.registro_motor().alarma) << n;
    if (r.alarma != 0 && primero == 0) primero = n;
    if (std::fabs(anterior.corriente) > LIMITE) ultimo = n;
    anterior = ref.paso(600, 0);
  }
  EXPECT_GT(primero, 2);
  EXPECT_LT(ultimo + 50, 2000) << "the current falls back below the limit";
  EXPECT_GT(ref.margen, 1e-6) << "a decision too close to call in float";
}

// Ports 4 and 6 write the same voltage cell; in one exchange port 6 comes last.
TEST(ModelsCarro, ElPuerto6GanaAlPuerto4EnUnMismoIntercambio) {
  struct Caso {
    bool por_4, por_6;
    float tension;
  } casos[] = {{true, false, 60}, {false, true, -60}, {true, true, -60}};
  for (const Caso& c : casos) {
    Banco banco;
    banco.local.ofrece(-60.0f);
    banco.local.modificar_solo_lectura(1, !c.por_6);
    Referencia ref(pista_programas);
    Comparacion compara;
    Salida anterior = ref.inicio();
    for (int n = 1; n <= 100; ++n) {
      banco.periodo(60, 0, c.por_4);
      compara(banco.registro(), anterior);
      anterior = ref.paso(c.tension, 0);
    }
    EXPECT_GT(c.tension * banco.registro().velocidad, 0) << c.por_4 << " " << c.por_6;
  }
}

// Started, the cart runs its own step on its thread: a voltage moves its record.
TEST(ModelsCarro, EnSuHilo) {
  Banco banco;
  banco.control.ofrece(60.0f);
  ASSERT_EQ(banco.carro.inicia(), 0);
  EXPECT_TRUE(espera([&] {
    banco.control.actualiza();
    return banco.registro().posicion > 0;
  }));
  detiene(banco.carro);
}

}  // namespace
