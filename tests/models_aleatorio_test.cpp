#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "apoyo/extremo.h"
#include "apoyo/hilos.h"
#include "models/aleatorio.h"

namespace {

// The seeds and modulus of every program, oldest seed first.
const unsigned S1 = 419, S2 = 577, S3 = 129, S4 = 899, M = 1002;

// x(n) = (x(n-1) + x(n-4)) mod m, from the four seeds; the first n integers.
std::vector<unsigned> secuencia(int n) {
  std::vector<unsigned> x{S1, S2, S3, S4};
  for (int i = 0; i < n; ++i) x.push_back((x[x.size() - 1] + x[x.size() - 4]) % M);
  return std::vector<unsigned>(x.begin() + 4, x.end());
}

// A generator with a reader on port 1; each period returns what the reader got.
struct Banco {
  Banco(unsigned modulo, float limite1, float limite2)
      : aleatorio(100, 2601, S1, S2, S3, S4, modulo, limite1, limite2), enlace(aleatorio, 1, lector) {}
  std::vector<float> salidas(int n) {
    std::vector<float> s;
    for (int i = 0; i < n; ++i) {
      aleatorio.actualiza();
      lector.actualiza();
      s.push_back(lector.recibido<float>());
    }
    return s;
  }
  Aleatorio aleatorio;
  Extremo lector = sumidero();
  Enlace enlace;
};

TEST(ModelsAleatorio, SecuenciaDeReferencia) {
  const std::vector<unsigned> x = secuencia(400);
  EXPECT_EQ(std::vector<unsigned>(x.begin(), x.begin() + 8),
            (std::vector<unsigned>{316, 893, 20, 919, 233, 124, 144, 61}));
  // Between 0 and m - 1 the scale is the identity: the output is the integer itself.
  const std::vector<float> s = Banco(M, 0, M - 1).salidas(400);
  for (int n = 0; n < 400; ++n) EXPECT_EQ(s[n], static_cast<float>(x[n])) << "valor " << n;
}

TEST(ModelsAleatorio, SalidasEscaladasEntreSusLimites) {
  struct Caso {
    float limite1, limite2;
    std::vector<float> salidas;
  };
  const Caso casos[] = {
      // The range is the float 1.6000000238...: the outputs carry it.
      {0.9f, 2.5f, {1.4050949f, 2.3273726f, 0.93196803f, 2.3689311f}},
      {2.5f, 0.9f, {1.4050949f, 2.3273726f, 0.93196803f, 2.3689311f}},
      {-10, 10, {-3.6863136f, 7.8421578f, -9.6004f, 8.361638f}},
      {7, 7, {7, 7, 7, 7}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Banco(M, c.limite1, c.limite2).salidas(4), c.salidas) << c.limite1 << ", " << c.limite2;
  }
  // High first or low first build the same device, and nothing leaves [0.79, 0.81].
  const std::vector<float> bajo_primero = Banco(M, 0.79f, 0.81f).salidas(300);
  EXPECT_EQ(Banco(M, 0.81f, 0.79f).salidas(300), bajo_primero);
  for (float v : bajo_primero) {
    EXPECT_GE(v, 0.79f);
    EXPECT_LE(v, 0.81f);
  }
}

TEST(ModelsAleatorio, UnModuloMenorQueDosDaElLimiteInferior) {
  // 0 leaves no divisor and 1 scales 0 by 0: the output stays at the lower bound.
  for (const unsigned modulo : {0u, 1u}) {
    for (float v : Banco(modulo, 0.5f, -2).salidas(6)) EXPECT_EQ(v, -2.0f) << "modulo " << modulo;
  }
}

// Exposes the history and the value offered. Pending bounds are the screen's
// business: ModelsPantallaAleatorio drives them through the real screen.
class Aleatorio_visible : public Aleatorio {
 public:
  using Aleatorio::Aleatorio;
  std::vector<unsigned> historia() const {
    std::vector<unsigned> h;
    for (std::size_t i = 0; i < colas[0].size(); ++i) h.push_back(colas[0][i]);
    return h;
  }
  float salida() const { return dato_salida; }
};

TEST(ModelsAleatorio, ParaYSigueLaMismaSecuencia) {
  Aleatorio_visible a(1000, 2601, S1, S2, S3, S4, M, 0, M - 1);
  EXPECT_EQ(a.historia(), (std::vector<unsigned>{S4, S3, S2, S1}));
  const std::vector<unsigned> x = secuencia(1000000);
  unsigned hechos = 0;
  for (int corrida = 0; corrida < 2; ++corrida) {
    ASSERT_EQ(a.inicia(), 0);
    ASSERT_TRUE(espera([&] { return a.obtiene_tiempo() >= hechos + 3; }));
    detiene(a);
    // One value per period: the queue holds the last four, newest first.
    hechos = a.obtiene_tiempo();
    ASSERT_LT(hechos, x.size());
    EXPECT_EQ(a.historia(), (std::vector<unsigned>{x[hechos - 1], x[hechos - 2], x[hechos - 3], x[hechos - 4]}))
        << "corrida " << corrida;
    EXPECT_EQ(a.salida(), static_cast<float>(x[hechos - 1]));
  }
}

TEST(ModelsAleatorio, SuInformeEsSoloLaHistoria) {
  Aleatorio a(20, 2601, S1, S2, S3, S4, M, 0.79f, 0.81f);
  testing::internal::CaptureStdout();
  a.propiedades_base();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nPROPIEDADES DINAMICO:\n Longitud vector de colas : 1\nLongitud de cada cola: {4}\n");
}

}  // namespace
